#pragma once
// Small file helpers used by the loaders.

#include <cstdint>
#include <string>
#include <string_view>

namespace kestrel {

// Whether the path can be opened for reading (one trailing separator is removed first).
bool file_exists(std::string_view path);
// Size in bytes of an existing file, else 0.
std::uintmax_t file_size_or_zero(std::string_view path);

// Parts of a path: 0 the drive ("C:" when the second character is ':'), 1 the directory up to and
// including the last separator (without the drive), 2 the file name, 3 the extension with its dot.
// Any other index gives an empty text. Both '/' and '\' separate.
std::string path_part(std::string_view path, int index);

// A path read from a file, with every '\' turned into '/'.
std::string normalise_path(std::string_view path);

}  // namespace kestrel
