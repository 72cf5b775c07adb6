/*
 * Small path helpers. They test whether a path opens for reading, read a file's size with failure
 * as 0, split a path into drive, folder, name and extension, and turn backslashes into slashes.
 */
#include "base/file_paths.h"

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace kestrel {

bool file_exists(std::string_view path) {
    std::string p(path);
    // A single trailing separator is dropped, so "a.txt/" is tested as "a.txt".
    if (!p.empty() && (p.back() == '\\' || p.back() == '/')) p.pop_back();
    if (p.empty()) return false;
    std::error_code ec;
    // A directory counts as no file, even though it would open.
    if (std::filesystem::is_directory(p, ec)) return false;
    // O_NONBLOCK: opening a FIFO for reading would otherwise wait for a writer.
    const int fd = ::open(p.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    ::close(fd);
    return true;
}

std::uintmax_t file_size_or_zero(std::string_view path) {
    std::error_code ec;
    const auto size = std::filesystem::file_size(std::string(path), ec);
    // Any error, a missing file or a directory included, gives 0.
    return ec ? 0 : size;
}

std::string path_part(std::string_view path, int index) {
    std::string_view drive;
    std::string_view rest = path;
    // "C:\d\a.b.txt" gives drive "C:", folder "\d\", name "a.b.txt" and extension ".txt".
    if (path.size() >= 2 && path[1] == ':') {
        drive = path.substr(0, 2);
        rest = path.substr(2);
    }
    const auto sep = rest.find_last_of("/\\");
    const std::string_view dir = sep == std::string_view::npos ? std::string_view{} : rest.substr(0, sep + 1);
    const std::string_view name = sep == std::string_view::npos ? rest : rest.substr(sep + 1);
    const auto dot = name.rfind('.');
    switch (index) {
        case 0: return std::string(drive);
        case 1: return std::string(dir);
        case 2: return std::string(name);
        // The last dot counts, so ".profile" has the whole name as its extension.
        case 3: return dot == std::string_view::npos ? std::string() : std::string(name.substr(dot));
        default: return {};
    }
}

std::string normalise_path(std::string_view path) {
    std::string r(path);
    for (char& c : r)
        if (c == '\\') c = '/';
    return r;
}

}  // namespace kestrel
