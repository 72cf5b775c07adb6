/*
 * Whole-file reading with a size cap, and writing by way of a temporary file that is renamed over
 * the target. read_file reads raw bytes and read_text_file decodes them to UTF-8.
 * write_file_atomic writes and syncs the temporary file, copies the target's permissions onto it,
 * then renames it. write_text_file_cp1252 converts line ends and encoding before handing the bytes
 * to write_file_atomic. Each failure throws FileError carrying the target path and a message that
 * includes strerror where errno is known.
 */
#include "app/file_io.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <random>

#include "app/encoding.h"
#include "app/error.h"

namespace kestrel {
namespace fs = std::filesystem;

// The size comes from seeking to the end and reading the position, so the buffer is sized once and
// filled by a single read.
std::string read_file(const fs::path& path, std::size_t max_bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw FileError(path.string(), "cannot open " + path.string() + ": " + std::strerror(errno));
    in.seekg(0, std::ios::end);
    const std::streamoff size = in.tellg();
    if (size < 0) throw FileError(path.string(), "cannot read " + path.string());
    // The limit is checked before any allocation, so an oversized file is refused without its
    // bytes ever being held in memory.
    if (static_cast<std::size_t>(size) > max_bytes)
        throw FileError(path.string(), path.string() + " is too large (" + std::to_string(size) + " bytes)");
    in.seekg(0, std::ios::beg);
    std::string bytes(static_cast<std::size_t>(size), '\0');
    // An empty file skips the read and returns an empty string.
    if (size > 0 && !in.read(bytes.data(), size))
        throw FileError(path.string(), "cannot read " + path.string());
    return bytes;
}

std::string read_text_file(const fs::path& path, std::size_t max_bytes) {
    return decode_text_file(read_file(path, max_bytes));
}

void write_file_atomic(const fs::path& path, std::string_view bytes) {
    // The temporary file sits in the target's own folder, because rename replaces a file
    // atomically only within one filesystem. For "notes.ini" it is named like
    // ".notes.ini.tmp42817".
    const fs::path dir = path.has_parent_path() ? path.parent_path() : fs::path(".");
    std::random_device rd;
    const fs::path temp = dir / ("." + path.filename().string() + ".tmp" + std::to_string(rd() % 1000000));

    // O_EXCL makes the open fail instead of reusing a file that already has this name. The mode
    // 0644 is further reduced by the process umask.
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) throw FileError(path.string(), "cannot write " + path.string() + ": " + std::strerror(errno));
    const char* p = bytes.data();
    std::size_t left = bytes.size();
    bool ok = true;
    while (left > 0) {
        // write may accept fewer bytes than asked, so the loop advances by what was written. An
        // interrupted call (EINTR) is retried, and any other error or a zero-byte write abandons
        // the file.
        const ssize_t n = ::write(fd, p, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            ok = false;
            break;
        }
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    // errno is saved here because fsync, close and unlink below may overwrite it before the
    // message is built.
    const int saved_errno = errno;
    // Syncing before the rename means the new contents are on disk before they replace the old
    // file.
    if (ok && ::fsync(fd) != 0) ok = false;
    if (::close(fd) != 0) ok = false;
    if (!ok) {
        ::unlink(temp.c_str());
        throw FileError(path.string(), "cannot write " + path.string() + ": " + std::strerror(saved_errno));
    }
    // Keep the permissions of the file we replace.
    std::error_code ec;
    // When the target does not exist, ec is set and the temporary file keeps its creation mode.
    const auto perms = fs::status(path, ec).permissions();
    if (!ec && fs::exists(path, ec)) fs::permissions(temp, perms, ec);
    // On success the target is swapped in one step. On failure the temporary file is removed and
    // the target is left as it was.
    if (::rename(temp.c_str(), path.c_str()) != 0) {
        const int e = errno;
        ::unlink(temp.c_str());
        throw FileError(path.string(), "cannot replace " + path.string() + ": " + std::strerror(e));
    }
}

// Line ends become CR LF while the text is still UTF-8, then the whole text is converted to
// Windows-1252.
void write_text_file_cp1252(const fs::path& path, std::string_view text) {
    write_file_atomic(path, utf8_to_cp1252(to_crlf(text)));
}

}  // namespace kestrel
