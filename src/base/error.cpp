/*
 * Builds a ReadError whose what() joins the file, the line when it is positive and the
 * description, leaving out the parts that are empty.
 */
#include "base/error.h"

namespace kestrel {
namespace {

std::string read_error_text(const std::string& file, const std::string& description, long line) {
    std::string t = file;
    if (line > 0) t += (t.empty() ? "line " : ", line ") + std::to_string(line);
    return t.empty() ? description : t + ": " + description;
}

}  // namespace

ReadError::ReadError(std::string file, std::string description, int error_number, long line, int message)
    : FileError(file, read_error_text(file, description, line)),
      description_(std::move(description)),
      error_number_(error_number),
      line_(line),
      message_(message) {}

}  // namespace kestrel
