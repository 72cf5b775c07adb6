#pragma once
// Errors that stop an operation. What the domain calls events (a collision, a travel limit) are
// not errors: they are recorded values. A user's Stop is UserCancelled and shows no box.

#include <stdexcept>
#include <string>

namespace kestrel {

class Error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A file could not be read or written; carries the path for the message.
class FileError : public Error {
public:
    FileError(std::string path, const std::string& what) : Error(what), path_(std::move(path)) {}
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

// A reader could not read what it was given: what failed (the description), the file (or the name
// the data goes by), where when that is known (a line counted from 1, 0 when not known), the error
// number the procedure's error box shows (a system errno, 9 for a list past its limit, 62 for a
// file that ends too soon, 75 for a file that cannot be read) and the catalogue number of the
// message that says it (0 when the description is the message). Readers throw it; the layer that
// owns the window turns it into its box and log line. what() is "file, line N: description"
// (without the parts not known).
class ReadError : public FileError {
public:
    ReadError(std::string file, std::string description, int error_number, long line = 0, int message = 0);
    const std::string& description() const { return description_; }
    int error_number() const { return error_number_; }
    long line() const { return line_; }
    int message() const { return message_; }

private:
    std::string description_;
    int error_number_;
    long line_;
    int message_;
};

// The user asked to stop (Stop command, Esc, closing a window that owns the loop).
class UserCancelled : public Error {
public:
    UserCancelled() : Error("cancelled by the user") {}
};

}  // namespace kestrel
