#include "base/jpeg_file.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// jpeglib.h needs size_t and FILE declared before it.
#include <jpeglib.h>

#include "base/error.h"
#include "base/file_io.h"

namespace kestrel {
namespace {

// libjpeg reports a failure by calling error_exit, which by default ends the process. Ours jumps
// back to the encoder with the library's message instead; warnings are not printed.
struct JpegErrors {
    jpeg_error_mgr base;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

[[noreturn]] void on_jpeg_error(j_common_ptr c) {
    auto* e = reinterpret_cast<JpegErrors*>(c->err);
    (*c->err->format_message)(c, e->message);
    std::longjmp(e->jump, 1);
}

void ignore_jpeg_message(j_common_ptr) {}

// The libjpeg calls, in a function of their own whose locals have no destructor for the jump to
// skip. The output buffer is the library's (malloc); the caller frees it, on failure too. False,
// with the library's message, when the encoder failed.
bool compress(const std::uint8_t* rgb, int width, int height, int quality, unsigned char** out, unsigned long* size,
              char* message) {
    jpeg_compress_struct c;
    std::memset(&c, 0, sizeof c);
    JpegErrors errors;
    c.err = jpeg_std_error(&errors.base);
    errors.base.error_exit = on_jpeg_error;
    errors.base.output_message = ignore_jpeg_message;
    errors.message[0] = '\0';
    if (setjmp(errors.jump) != 0) {
        std::memcpy(message, errors.message, JMSG_LENGTH_MAX);
        jpeg_destroy_compress(&c);
        return false;
    }
    jpeg_create_compress(&c);
    jpeg_mem_dest(&c, out, size);
    c.image_width = static_cast<JDIMENSION>(width);
    c.image_height = static_cast<JDIMENSION>(height);
    c.input_components = 3;
    c.in_color_space = JCS_RGB;
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, quality, TRUE);
    // Huffman tables fitted to the picture: smaller files, the same bytes for the same pixels.
    c.optimize_coding = TRUE;
    jpeg_start_compress(&c, TRUE);
    const std::size_t stride = static_cast<std::size_t>(width) * 3;
    while (c.next_scanline < c.image_height) {
        JSAMPROW row = const_cast<JSAMPLE*>(rgb + stride * c.next_scanline);
        jpeg_write_scanlines(&c, &row, 1);
    }
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    return true;
}

}  // namespace

std::string encode_jpeg(std::span<const std::uint8_t> rgb, int width, int height, int quality) {
    if (width < 1 || height < 1 || width > kMaxJpegSide || height > kMaxJpegSide)
        throw Error("a JPEG picture of " + std::to_string(width) + " x " + std::to_string(height) +
                    " pixels is refused: each side must be 1 to " + std::to_string(kMaxJpegSide));
    const std::size_t expected = static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3;
    if (rgb.size() != expected)
        throw Error("a JPEG picture of " + std::to_string(width) + " x " + std::to_string(height) + " pixels needs " +
                    std::to_string(expected) + " bytes, not " + std::to_string(rgb.size()));

    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    char message[JMSG_LENGTH_MAX] = {};
    const bool written = compress(rgb.data(), width, height, std::clamp(quality, 1, 100), &buffer, &size, message);
    std::string bytes;
    if (written && buffer != nullptr) bytes.assign(reinterpret_cast<const char*>(buffer), size);
    std::free(buffer);
    if (!written) throw Error(std::string("the JPEG encoder failed: ") + message);
    return bytes;
}

void write_jpeg_file(const std::filesystem::path& path, std::span<const std::uint8_t> rgb, int width, int height,
                     int quality) {
    write_file_atomic(path, encode_jpeg(rgb, width, height, quality));
}

}  // namespace kestrel
