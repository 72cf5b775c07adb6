#include "base/file_io.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <random>

#include "base/encoding.h"
#include "base/error.h"

namespace kestrel {
namespace fs = std::filesystem;
namespace {

// Links followed before a chain is taken for a loop (the kernel's own limit).
constexpr int kMaxLinks = 40;

std::string system_message(int e) { return std::strerror(e); }

class Fd {
public:
    explicit Fd(int fd = -1) : fd_(fd) {}
    ~Fd() { reset(); }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }
    void reset(int fd = -1) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = fd;
    }
    // Closes and reports whether the close succeeded (a deferred write error shows here).
    bool close() {
        const int fd = fd_;
        fd_ = -1;
        return fd < 0 || ::close(fd) == 0;
    }

private:
    int fd_;
};

bool write_all(int fd, std::string_view bytes) {
    const char* p = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (n == 0) errno = EIO;
            return false;
        }
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    return true;
}

// Removes the temporaries a dead writer of `target` left in `dir`: each one we can lock is
// held by nobody (a live writer keeps its own locked until it renames it).
void remove_stale_temporaries(const fs::path& dir, const std::string& target) {
    DIR* d = ::opendir(dir.c_str());
    if (d == nullptr) return;
    while (const dirent* e = ::readdir(d)) {
        if (!is_temporary_name_for(e->d_name, target)) continue;
        const fs::path candidate = dir / e->d_name;
        Fd fd(::open(candidate.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
        if (fd.get() < 0) continue;
        struct stat st {};
        if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
        if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) continue;
        ::unlink(candidate.c_str());
    }
    ::closedir(d);
}

// The unnamed temporary file's name once it is linked into the folder for the rename.
fs::path temporary_name(const fs::path& dir, const std::string& target) {
    static std::mt19937 generator{std::random_device{}()};
    return dir / ("." + target + ".tmp" + std::to_string(generator() % 1000000));
}

void sync_directory(const fs::path& dir) {
    Fd fd(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.get() >= 0) ::fsync(fd.get());
}

enum class Attempt { Done, Retry };

// One write: the temporary file (unnamed where possible), its bytes, then its name and the rename.
Attempt write_once(const fs::path& shown, const fs::path& target, std::string_view bytes) {
    const fs::path dir = target.has_parent_path() ? target.parent_path() : fs::path(".");
    const std::string name = target.filename().string();
    const auto fail = [&](const std::string& what, int e) {
        throw FileError(shown.string(), what + " " + shown.string() + ": " + system_message(e));
    };

    // The permissions of the file we replace.
    struct stat old {};
    const bool replacing = ::stat(target.c_str(), &old) == 0 && S_ISREG(old.st_mode);

    bool unnamed = true;
    Fd fd(::open(dir.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0644));
    fs::path temp;
    if (fd.get() < 0) {
        // File systems without unnamed files: a named one, locked while it is written.
        if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) fail("cannot write", errno);
        unnamed = false;
        temp = temporary_name(dir, name);
        fd.reset(::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644));
        if (fd.get() < 0) fail("cannot write", errno);
    }
    ::flock(fd.get(), LOCK_EX);
    const auto discard = [&] {
        if (!temp.empty()) ::unlink(temp.c_str());
    };

    if (!write_all(fd.get(), bytes) || ::fsync(fd.get()) != 0) {
        const int e = errno;
        discard();
        fail("cannot write", e);
    }
    if (replacing) ::fchmod(fd.get(), old.st_mode & 07777);

    if (unnamed) {
        // Give the file a name only now, for the rename.
        const std::string self = "/proc/self/fd/" + std::to_string(fd.get());
        for (int tries = 0;; ++tries) {
            temp = temporary_name(dir, name);
            if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, temp.c_str(), AT_SYMLINK_FOLLOW) == 0) break;
            if (errno != EEXIST || tries > 16) {
                const int e = errno;
                temp.clear();
                fail("cannot write", e);
            }
        }
    }
    if (::rename(temp.c_str(), target.c_str()) != 0) {
        const int e = errno;
        discard();
        // A cleaner that locked our named file in the instant before we did may have removed it.
        if (e == ENOENT && !unnamed) return Attempt::Retry;
        fail("cannot replace", e);
    }
    // The bytes were flushed before the rename: a late close error cannot have lost them.
    (void)fd.close();
    sync_directory(dir);
    return Attempt::Done;
}

}  // namespace

RegularFile::RegularFile(const fs::path& path) : path_(path.string()) {
    // O_NONBLOCK: opening a FIFO for reading would otherwise wait for a writer.
    fd_ = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd_ < 0) throw FileError(path_, "cannot open " + path_ + ": " + system_message(errno));
    struct stat st {};
    if (::fstat(fd_, &st) != 0) {
        const int e = errno;
        ::close(fd_);
        throw FileError(path_, "cannot open " + path_ + ": " + system_message(e));
    }
    if (!S_ISREG(st.st_mode)) {
        ::close(fd_);
        throw FileError(path_, "cannot read " + path_ + ": not a regular file");
    }
    // Reads of a regular file never block; plain blocking mode from here on.
    ::fcntl(fd_, F_SETFL, ::fcntl(fd_, F_GETFL) & ~O_NONBLOCK);
    size_ = static_cast<std::uint64_t>(st.st_size);
}

RegularFile::~RegularFile() {
    if (fd_ >= 0) ::close(fd_);
}

std::size_t RegularFile::read_some(char* dst, std::size_t n) {
    for (;;) {
        const ssize_t r = ::read(fd_, dst, n);
        if (r < 0 && errno == EINTR) continue;
        if (r < 0) throw FileError(path_, "cannot read " + path_ + ": " + system_message(errno));
        return static_cast<std::size_t>(r);
    }
}

void RegularFile::read_exactly(char* dst, std::size_t n) {
    while (n > 0) {
        const std::size_t r = read_some(dst, n);
        // The file shrank while we read it.
        if (r == 0) throw FileError(path_, "cannot read " + path_ + ": unexpected end of file");
        dst += r;
        n -= r;
    }
}

std::string read_file(const fs::path& path, std::size_t max_bytes) {
    RegularFile in(path);
    if (in.size() > max_bytes)
        throw FileError(path.string(), path.string() + " is too large (" + std::to_string(in.size()) + " bytes)");
    std::string bytes(static_cast<std::size_t>(in.size()), '\0');
    in.read_exactly(bytes.data(), bytes.size());
    return bytes;
}

std::string read_text_file(const fs::path& path, std::size_t max_bytes) {
    return decode_text_file(read_file(path, max_bytes));
}

fs::path resolve_link_target(const fs::path& path) {
    fs::path p = path;
    for (int i = 0; i < kMaxLinks; ++i) {
        struct stat st {};
        if (::lstat(p.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return p;
        std::error_code ec;
        const fs::path next = fs::read_symlink(p, ec);
        if (ec) throw FileError(path.string(), "cannot follow the link " + p.string() + ": " + ec.message());
        p = next.is_absolute() || !p.has_parent_path() ? next : p.parent_path() / next;
    }
    throw FileError(path.string(), "cannot write " + path.string() + ": too many levels of symbolic links");
}

bool is_temporary_name_for(std::string_view name, std::string_view target) {
    constexpr std::string_view kTmp = ".tmp";
    if (name.size() < 1 + target.size() + kTmp.size() + 1 || name[0] != '.') return false;
    if (name.substr(1, target.size()) != target) return false;
    name.remove_prefix(1 + target.size());
    if (name.substr(0, kTmp.size()) != kTmp) return false;
    name.remove_prefix(kTmp.size());
    if (name.empty() || name.size() > 6) return false;
    for (const char c : name)
        if (c < '0' || c > '9') return false;
    return true;
}

void write_file_atomic(const fs::path& path, std::string_view bytes) {
    const fs::path target = resolve_link_target(path);
    const fs::path dir = target.has_parent_path() ? target.parent_path() : fs::path(".");
    remove_stale_temporaries(dir, target.filename().string());
    for (int attempt = 0; write_once(path, target, bytes) == Attempt::Retry; ++attempt)
        if (attempt >= 3) throw FileError(path.string(), "cannot replace " + path.string() + ": file kept vanishing");
}

void write_text_file_cp1252(const fs::path& path, std::string_view text) {
    write_file_atomic(path, utf8_to_cp1252(to_crlf(text)));
}

}  // namespace kestrel
