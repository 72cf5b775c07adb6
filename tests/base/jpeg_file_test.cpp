// JPEG pictures: what is written reads back as the same picture, the same pixels give the same
// bytes, sizes beyond the limits are refused, and a file is replaced only by a whole picture.

#include "base/jpeg_file.h"

#include <gtest/gtest.h>

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <jpeglib.h>

#include "base/error.h"
#include "base/file_io.h"
#include "support/temp_dir.h"

namespace kestrel {
namespace {

struct Decoded {
    int width = 0, height = 0, components = 0;
    std::vector<std::uint8_t> rgb;
};

struct DecodeErrors {
    jpeg_error_mgr base;
    std::jmp_buf jump;
};

[[noreturn]] void on_decode_error(j_common_ptr c) { std::longjmp(reinterpret_cast<DecodeErrors*>(c->err)->jump, 1); }

// Reads JPEG bytes back with libjpeg; false when they are not a JPEG it can read (or larger than
// these tests make). The locals have no destructor for the error's jump to skip.
bool decode(const std::string& bytes, Decoded& out) {
    jpeg_decompress_struct d;
    DecodeErrors errors;
    d.err = jpeg_std_error(&errors.base);
    errors.base.error_exit = on_decode_error;
    if (setjmp(errors.jump) != 0) {
        jpeg_destroy_decompress(&d);
        return false;
    }
    jpeg_create_decompress(&d);
    jpeg_mem_src(&d, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    jpeg_read_header(&d, TRUE);
    d.out_color_space = JCS_RGB;
    jpeg_start_decompress(&d);
    out.width = static_cast<int>(d.output_width);
    out.height = static_cast<int>(d.output_height);
    out.components = d.output_components;
    if (out.width > kMaxJpegSide || out.height > 64 || out.components != 3) {
        jpeg_destroy_decompress(&d);
        return false;
    }
    out.rgb.resize(static_cast<std::size_t>(out.width) * out.height * 3);
    while (d.output_scanline < d.output_height) {
        JSAMPROW row = out.rgb.data() + static_cast<std::size_t>(d.output_scanline) * out.width * 3;
        jpeg_read_scanlines(&d, &row, 1);
    }
    jpeg_finish_decompress(&d);
    jpeg_destroy_decompress(&d);
    return true;
}

// 48 × 32 pixels in four flat quarters: red, green, blue, white, the top row first.
std::vector<std::uint8_t> quarters(int width = 48, int height = 32) {
    std::vector<std::uint8_t> rgb(static_cast<std::size_t>(width) * height * 3);
    const std::uint8_t colours[4][3] = {{220, 30, 30}, {30, 200, 40}, {20, 40, 210}, {250, 250, 250}};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const auto& c = colours[(y < height / 2 ? 0 : 2) + (x < width / 2 ? 0 : 1)];
            std::copy(c, c + 3, rgb.begin() + 3 * (static_cast<std::size_t>(y) * width + x));
        }
    return rgb;
}

TEST(JpegFile, ReadsBackAsThePictureItWasMadeOf) {
    const std::vector<std::uint8_t> rgb = quarters();
    const std::string bytes = encode_jpeg(rgb, 48, 32, 90);
    ASSERT_GE(bytes.size(), 4u);
    // Start and end of image markers.
    EXPECT_EQ(static_cast<unsigned char>(bytes[0]), 0xFF);
    EXPECT_EQ(static_cast<unsigned char>(bytes[1]), 0xD8);
    EXPECT_EQ(static_cast<unsigned char>(bytes[bytes.size() - 2]), 0xFF);
    EXPECT_EQ(static_cast<unsigned char>(bytes[bytes.size() - 1]), 0xD9);

    Decoded d;
    ASSERT_TRUE(decode(bytes, d));
    ASSERT_EQ(d.width, 48);
    ASSERT_EQ(d.height, 32);
    // The middle of each quarter, away from the blocks the edges blur, keeps its colour closely:
    // rows are not turned upside down nor channels swapped.
    for (const auto& [x, y] : {std::pair{8, 8}, {40, 8}, {8, 24}, {40, 24}}) {
        const std::size_t i = 3 * (static_cast<std::size_t>(y) * 48 + x);
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(d.rgb[i + k], rgb[i + k], 12) << "pixel " << x << "," << y << " channel " << k;
    }
}

TEST(JpegFile, SamePixelsGiveTheSameBytesAndQualityTellsInSize) {
    const std::vector<std::uint8_t> rgb = quarters(64, 64);
    const std::string a = encode_jpeg(rgb, 64, 64, 75);
    EXPECT_EQ(encode_jpeg(rgb, 64, 64, 75), a);
    // A noisy picture, where the quality shows in the size; qualities beyond 1..100 are taken as
    // the nearest bound.
    std::vector<std::uint8_t> noise(64 * 64 * 3);
    unsigned state = 12345;
    for (std::uint8_t& v : noise) v = static_cast<std::uint8_t>((state = state * 1103515245u + 12345u) >> 24);
    const std::string fine = encode_jpeg(noise, 64, 64, 100), coarse = encode_jpeg(noise, 64, 64, 1);
    EXPECT_GT(fine.size(), coarse.size());
    EXPECT_EQ(encode_jpeg(noise, 64, 64, 1000), fine);
    EXPECT_EQ(encode_jpeg(noise, 64, 64, -5), coarse);
}

TEST(JpegFile, RefusesSizesBeyondTheLimitsAndBuffersOfTheWrongSize) {
    struct Case {
        const char* name;
        int width, height;
        std::size_t bytes;
    };
    const std::size_t big = static_cast<std::size_t>(kMaxJpegSide + 1) * 3;
    const Case cases[] = {
        {"no width", 0, 4, 0},
        {"negative height", 4, -1, 0},
        {"too wide", kMaxJpegSide + 1, 1, big},
        {"too high", 1, kMaxJpegSide + 1, big},
        {"a byte short", 4, 4, 4 * 4 * 3 - 1},
        {"a byte over", 4, 4, 4 * 4 * 3 + 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<std::uint8_t> rgb(c.bytes, 128);
        EXPECT_THROW(encode_jpeg(rgb, c.width, c.height, 75), Error);
    }
    // The largest side is taken.
    const std::vector<std::uint8_t> line(static_cast<std::size_t>(kMaxJpegSide) * 3, 128);
    Decoded d;
    ASSERT_TRUE(decode(encode_jpeg(line, kMaxJpegSide, 1, 75), d));
    EXPECT_EQ(d.width, kMaxJpegSide);
}

TEST(JpegFile, FileIsReplacedOnlyByAWholePicture) {
    testing::TempDir dir;
    const std::filesystem::path path = dir / "vue.jpg";
    const std::vector<std::uint8_t> rgb = quarters();
    write_jpeg_file(path, rgb, 48, 32, 75);
    EXPECT_EQ(read_file(path), encode_jpeg(rgb, 48, 32, 75));

    // A picture that cannot be made leaves the file as it was; a folder that does not exist is a
    // file error.
    EXPECT_THROW(write_jpeg_file(path, rgb, 48, 33, 75), Error);
    EXPECT_EQ(read_file(path), encode_jpeg(rgb, 48, 32, 75));
    EXPECT_THROW(write_jpeg_file(dir / "absent" / "vue.jpg", rgb, 48, 32, 75), FileError);
}

}  // namespace
}  // namespace kestrel
