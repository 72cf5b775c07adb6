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

// The user asked to stop (Stop command, Esc, closing a window that owns the loop).
class UserCancelled : public Error {
public:
    UserCancelled() : Error("cancelled by the user") {}
};

}  // namespace kestrel
