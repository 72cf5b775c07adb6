#pragma once
// Whole-file reads and atomic writes. Every file the program writes goes through
// write_file_atomic, so a crash or a full disk never leaves a half-written file behind.

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

namespace kestrel {

// Files larger than this are refused by default: no reader takes an unbounded file into memory.
inline constexpr std::size_t kMaxFileBytes = std::size_t{1} << 30;

// Reads the whole file; throws FileError when it cannot be opened or is larger than max_bytes.
std::string read_file(const std::filesystem::path& path, std::size_t max_bytes = kMaxFileBytes);

// Reads a text file (Windows-1252 or UTF-8) into UTF-8; throws like read_file.
std::string read_text_file(const std::filesystem::path& path, std::size_t max_bytes = kMaxFileBytes);

// Writes bytes to a temporary file beside the target, flushes it and renames it over the target.
// Throws FileError on failure; the target is then left as it was.
void write_file_atomic(const std::filesystem::path& path, std::string_view bytes);

// Writes UTF-8 text as Windows-1252 with CR LF line ends, atomically.
void write_text_file_cp1252(const std::filesystem::path& path, std::string_view text);

}  // namespace kestrel
