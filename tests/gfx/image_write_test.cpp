#include "gfx/image_write.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <unistd.h>

#include "gfx/checksums.h"

namespace {

std::vector<uint8_t> read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

uint32_t be32(const std::vector<uint8_t>& d, size_t at) {
    return uint32_t(d[at]) << 24 | uint32_t(d[at + 1]) << 16 | uint32_t(d[at + 2]) << 8 | d[at + 3];
}

class ImageWriteTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = std::filesystem::path(testing::TempDir()) / ("image_write_" + std::to_string(getpid()));
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }
    std::string path(const char* name) const { return (dir_ / name).string(); }

    std::filesystem::path dir_;
};

TEST(ChecksumsTest, KnownValues) {
    struct Case {
        std::string bytes;
        uint32_t crc, adler;
    };
    std::string long_bytes;
    for (int32_t i = 0; i < 25600; ++i) long_bytes.push_back(static_cast<char>(i & 0xFF));
    const Case cases[] = {
        {"", 0x00000000u, 0x00000001u},
        {"123456789", 0xCBF43926u, 0x091E01DEu},
        {"Wikipedia", 0xADAAC02Eu, 0x11E60398u},
        {"IEND", 0xAE426082u, 0x02D70121u},
        // Longer than one stretch of the Adler sums.
        {long_bytes, 0x130F4D3Bu, 0x747FD0E0u},
    };
    for (const Case& c : cases) {
        const auto* p = reinterpret_cast<const uint8_t*>(c.bytes.data());
        EXPECT_EQ(crc32_of(p, c.bytes.size()), c.crc) << c.bytes.size();
        EXPECT_EQ(adler32_update(1, p, c.bytes.size()), c.adler) << c.bytes.size();
        // Continuing over two halves is the same as one pass.
        const size_t half = c.bytes.size() / 2;
        EXPECT_EQ(~crc32_update(crc32_update(0xFFFFFFFFu, p, half), p + half, c.bytes.size() - half), c.crc);
        EXPECT_EQ(adler32_update(adler32_update(1, p, half), p + half, c.bytes.size() - half), c.adler);
    }
}

TEST_F(ImageWriteTest, OnePixelPngIsExactly73Bytes) {
    const uint8_t bgra[4] = {1, 2, 3, 4};
    ASSERT_EQ(png_write_rgba(path("one.png").c_str(), 1, 1, bgra), 1);
    // Signature, IHDR, one IDAT with one final stored block holding the
    // filter byte and R, G, B, A, its Adler-32, and IEND; CRCs from zlib.
    const std::vector<uint8_t> expected = {
        0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x48, 0x44,
        0x52, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x08, 0x06, 0x00, 0x00, 0x00, 0x1F,
        0x15, 0xC4, 0x89, 0x00, 0x00, 0x00, 0x10, 0x49, 0x44, 0x41, 0x54, 0x78, 0x01, 0x01, 0x05,
        0x00, 0xFA, 0xFF, 0x00, 0x03, 0x02, 0x01, 0x04, 0x00, 0x1D, 0x00, 0x0B, 0xB1, 0x54, 0xED,
        0x41, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4E, 0x44, 0xAE, 0x42, 0x60, 0x82};
    EXPECT_EQ(read_file(path("one.png")), expected);
    EXPECT_EQ(png_file_size(1, 1), 73u);
}

TEST_F(ImageWriteTest, StoredBlocksSplitAt65535Bytes) {
    struct Case {
        int32_t w, h;
        std::vector<uint32_t> blocks;
    };
    const Case cases[] = {
        {5461, 3, {65535}},        // raw size exactly 65,535: one final block
        {16384, 1, {65535, 2}},    // 65,537
        {1, 1, {5}},
        {16383, 4, {65535, 65535, 65535, 65527}},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> pixels(size_t(c.w) * c.h * 4);
        for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = uint8_t(i * 7);
        ASSERT_EQ(png_write_rgba(path("b.png").c_str(), c.w, c.h, pixels.data()), 1);
        const std::vector<uint8_t> d = read_file(path("b.png"));
        ASSERT_EQ(d.size(), png_file_size(c.w, c.h));
        ASSERT_EQ(be32(d, 33), png_zlib_size(png_raw_size(c.w, c.h)));  // IDAT length
        size_t at = 33 + 8 + 2;
        for (size_t b = 0; b < c.blocks.size(); ++b) {
            EXPECT_EQ(d[at], b + 1 == c.blocks.size() ? 1 : 0) << c.w;
            const uint32_t n = d[at + 1] | uint32_t(d[at + 2]) << 8;
            const uint32_t nn = d[at + 3] | uint32_t(d[at + 4]) << 8;
            EXPECT_EQ(n, c.blocks[b]) << c.w;
            EXPECT_EQ(n ^ nn, 0xFFFFu) << c.w;
            at += 5 + n;
        }
        // The first pixel, in R, G, B, A order after the filter byte.
        EXPECT_EQ(d[33 + 8 + 2 + 5], 0);
        EXPECT_EQ(d[33 + 8 + 2 + 6], pixels[2]);
        EXPECT_EQ(d[33 + 8 + 2 + 8], pixels[0]);
        EXPECT_EQ(d[33 + 8 + 2 + 9], pixels[3]);
    }
}

TEST_F(ImageWriteTest, TwoByTwoBmp) {
    const uint8_t bgra[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    ASSERT_EQ(bmp_write_bgra(path("two.bmp").c_str(), 2, 2, bgra), 1);
    const std::vector<uint8_t> d = read_file(path("two.bmp"));
    std::vector<uint8_t> expected = {
        'B', 'M', 70, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0,              // file header
        40, 0, 0, 0, 2, 0, 0, 0, 0xFE, 0xFF, 0xFF, 0xFF, 1, 0, 32, 0,  // size, w, -h, planes, bpp
        0, 0, 0, 0, 16, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    expected.insert(expected.end(), bgra, bgra + 16);
    EXPECT_EQ(d, expected);
    EXPECT_EQ(bmp_file_size(2, 2), 70u);
}

TEST_F(ImageWriteTest, RefusalsLeaveNoFile) {
    const uint8_t px[4] = {};
    const std::string missing = path("no/such/dir/x");
    struct Case {
        const char* what;
        const char* path;
        int32_t w, h;
        const uint8_t* pixels;
    };
    const Case cases[] = {
        {"null path", nullptr, 1, 1, px},
        {"empty path", "", 1, 1, px},
        {"zero width", missing.c_str(), 0, 1, px},
        {"negative height", missing.c_str(), 1, -1, px},
        {"no pixels", missing.c_str(), 1, 1, nullptr},
        {"unopenable", missing.c_str(), 1, 1, px},
        // Sizes beyond 32 bits are refused before anything is allocated.
        {"too large", missing.c_str(), 2147483647, 2147483647, px},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(png_write_rgba(c.path, c.w, c.h, c.pixels), 0) << c.what;
        EXPECT_EQ(bmp_write_bgra(c.path, c.w, c.h, c.pixels), 0) << c.what;
    }
    EXPECT_FALSE(std::filesystem::exists(path("no")));
    // A path that cannot be opened for writing is never deleted.
    std::filesystem::create_directories(path("keep"));
    EXPECT_EQ(png_write_rgba(path("keep").c_str(), 1, 1, px), 0);
    EXPECT_EQ(bmp_write_bgra(path("keep").c_str(), 1, 1, px), 0);
    EXPECT_TRUE(std::filesystem::is_directory(path("keep")));
}

}  // namespace
