#pragma once
// Pictures as JPEG files, with libjpeg: an RGB buffer in, the JPEG bytes or a file out. The same
// pixels, size and quality always give the same bytes (no date, no comment in the file), so a
// picture written twice compares equal.

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>

namespace kestrel {

// The largest side a picture may have: libjpeg takes up to 65500, a report's picture needs far
// less, and 4096 × 4096 × 3 bytes (48 MiB) bounds what a caller may hand over.
inline constexpr int kMaxJpegSide = 4096;

// Encodes `rgb` — `height` rows of `width` pixels, top row first, three bytes (red, green, blue)
// a pixel — as a baseline JPEG of the given quality (clamped to 1..100). Throws Error when a side
// is below 1 or above kMaxJpegSide, when `rgb` does not hold width × height × 3 bytes, or when the
// encoder fails.
std::string encode_jpeg(std::span<const std::uint8_t> rgb, int width, int height, int quality);

// encode_jpeg, written with write_file_atomic: a failure leaves the previous file as it was.
// Throws Error as encode_jpeg does and FileError when the file cannot be written.
void write_jpeg_file(const std::filesystem::path& path, std::span<const std::uint8_t> rgb, int width, int height,
                     int quality);

}  // namespace kestrel
