#include "base/error.h"

namespace kestrel {
namespace {

std::string texte_erreur_lecture(const std::string& file, const std::string& description, long line) {
    std::string t = file;
    if (line > 0) t += (t.empty() ? "line " : ", line ") + std::to_string(line);
    return t.empty() ? description : t + ": " + description;
}

}  // namespace

ReadError::ReadError(std::string file, std::string description, int error_number, long line, int message)
    : FileError(file, texte_erreur_lecture(file, description, line)),
      description_(std::move(description)),
      error_number_(error_number),
      line_(line),
      message_(message) {}

}  // namespace kestrel
