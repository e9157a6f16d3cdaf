// A frame built with the game-side writer, submitted, presented and captured
// on the dummy video driver: the screenshot holds what the frame drew.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <unistd.h>

#include "gfx/frame/frame_submit.h"
#include "gfx/gfx_init.h"
#include "gfx/device/gfx_state.h"
#include "guest_runtime/state_globals.h"
#include "guest_runtime/writer/command_writer.h"
#include "host/event_pump.h"
#include "tests/support/temp_dir.h"

namespace {

// Each test points the screenshot switch at a file in its own temporary directory, starts graphics
// at this small size, then sends the same four shapes through the command writer and the renderer.
// The image file that appears is read back as raw bytes, checked for its exact size and sampled at
// chosen pixels. The switches have to be in the environment before the frames run, and teardown
// clears them so that the next test starts from its own setup.
constexpr int32_t kW = 64;
constexpr int32_t kH = 48;

// Teardown unsets this whole list, including names that the fixture does not set itself, so a
// switch that a test adds should be listed here too.
const char* const kSwitches[] = {"KAVRIN_RECORDING_PRESENTATION", "KAVRIN_RECORDING_WIDTH",
                                 "KAVRIN_RECORDING_HEIGHT",       "KAVRIN_RECORDING_FPS",
                                 "KAVRIN_SCREENSHOT_ONCE",        "KAVRIN_SCREENSHOT_FRAME",
                                 "KAVRIN_EXIT_AFTER_SCREENSHOT",  "KAVRIN_PARITY_CAPTURE_STAGE"};

// The R, G, B, A pixels of one of our own PNGs (stored blocks only).
std::vector<uint8_t> png_pixels(const std::vector<uint8_t>& d, int32_t w, int32_t h) {
    std::vector<uint8_t> raw;
    // Skips the 8-byte signature and 25-byte IHDR chunk (33), the IDAT length and type (8) and the
    // zlib header (2), landing on the first block at byte 43.
    size_t at = 33 + 8 + 2;
    for (;;) {
        const uint8_t last = d.at(at);
        // A stored block is a final flag, a little-endian 16-bit length, that length's complement
        // and then the data, hence the 5-byte step to the payload.
        const size_t n = d.at(at + 1) | size_t(d.at(at + 2)) << 8;
        raw.insert(raw.end(), d.begin() + at + 5, d.begin() + at + 5 + n);
        at += 5 + n;
        if (last) break;
    }
    std::vector<uint8_t> pixels;
    for (int32_t y = 0; y < h; ++y) {
        // Each row starts with a filter byte, which is dropped without undoing any filter; at
        // width 64 a row takes 257 bytes and row 2 starts at 514.
        const size_t row = size_t(y) * (1 + 4 * w);
        pixels.insert(pixels.end(), raw.begin() + row + 1, raw.begin() + row + 1 + 4 * w);
    }
    return pixels;
}

class CaptureTest : public ::testing::Test {
protected:
    void SetUp() override {
        tmp_ = std::make_unique<TempDir>("woldrun-capture");
        dir_ = tmp_->path();
        setenv("KAVRIN_RECORDING_PRESENTATION", "1", 1);
        setenv("KAVRIN_RECORDING_WIDTH", "64", 1);
        setenv("KAVRIN_RECORDING_HEIGHT", "48", 1);
        setenv("KAVRIN_RECORDING_FPS", "60", 1);
        setenv("KAVRIN_SCREENSHOT_FRAME", "2", 1);
        setenv("KAVRIN_EXIT_AFTER_SCREENSHOT", "1", 1);
        state_globals_reset();
        host_input_reset();
    }
    void TearDown() override {
        testing::internal::CaptureStderr();
        gfx_shutdown();
        testing::internal::GetCapturedStderr();
        for (const char* v : kSwitches) unsetenv(v);
        tmp_.reset();
        // The screenshot exit raises the quit flag in the shared input state, so it is cleared
        // before another test looks at it.
        host_input_reset();
    }

    // One frame of the game: a dark background, a red box, a green
    // horizontal line and a blue vertical one.
    static void draw_frame() {
        gfx_frame_begin();
        // The background comes first because it covers the whole frame; its blue of 0.2 reads back
        // as 51.
        gfx_draw_rect(0, 0, kW, kH, 0.0f, 0.0f, 0.2f, 1.0f);
        gfx_draw_rect(8, 8, 16, 12, 1.0f, 0.0f, 0.0f, 1.0f);
        gfx_draw_line(0, 30, kW - 1, 30, 0.0f, 1.0f, 0.0f, 1.0f);
        gfx_draw_line(40, 0, 40, kH - 1, 0.0f, 0.0f, 1.0f, 1.0f);
        ASSERT_EQ(gfx_frame_end(0), 0);
        gfx_submit_frame(gfx_cmd_i32, gfx_cmd_f32, gfx_cmd_u8);
    }

    std::unique_ptr<TempDir> tmp_;
    std::filesystem::path dir_;
};

TEST_F(CaptureTest, TheScreenshotHoldsWhatTheFrameDrew) {
    const std::string shot = (dir_ / "frame.png").string();
    setenv("KAVRIN_SCREENSHOT_ONCE", shot.c_str(), 1);
    testing::internal::CaptureStderr();
    ASSERT_EQ(gfx_init(kW, kH, "capture test"), 1);
    testing::internal::GetCapturedStderr();

    draw_frame();
    EXPECT_FALSE(std::filesystem::exists(shot));  // frame 2 is the one
    EXPECT_EQ(host_input_state()->quit, 0);
    draw_frame();
    EXPECT_EQ(host_input_state()->quit, 1);
    EXPECT_EQ(gfx_state()->presented_frames, 2u);

    std::ifstream in(shot, std::ios::binary);
    const std::vector<uint8_t> d((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // For 64 by 48 this is 12,404 bytes, with all 12,336 row bytes in one stored block. It is
    // asserted before decoding because the decoder copies ranges without checking them against the
    // buffer.
    ASSERT_EQ(d.size(), 8u + 25 + 12 + (2 + kH * (1 + 4 * kW) + 5 + 4) + 12);
    const std::vector<uint8_t> px = png_pixels(d, kW, kH);
    auto at = [&](int32_t x, int32_t y) {
        const size_t i = (size_t(y) * kW + x) * 4;
        return std::vector<int>{px[i], px[i + 1], px[i + 2], px[i + 3]};
    };
    EXPECT_EQ(at(2, 2), (std::vector<int>{0, 0, 51, 255}));
    EXPECT_EQ(at(10, 10), (std::vector<int>{255, 0, 0, 255}));
    // The box spans x 8 to 23 and y 8 to 19, so this is its last pixel and (24, 20) is already
    // background.
    EXPECT_EQ(at(23, 19), (std::vector<int>{255, 0, 0, 255}));
    EXPECT_EQ(at(24, 20), (std::vector<int>{0, 0, 51, 255}));
    EXPECT_EQ(at(5, 30), (std::vector<int>{0, 255, 0, 255}));
    EXPECT_EQ(at(40, 5), (std::vector<int>{0, 0, 255, 255}));
}

TEST_F(CaptureTest, ABmpPathWritesABmp) {
    const std::string shot = (dir_ / "frame.bmp").string();
    setenv("KAVRIN_SCREENSHOT_ONCE", shot.c_str(), 1);
    // Replaces the fixture's frame 2, so a single drawn frame is enough to produce the file.
    setenv("KAVRIN_SCREENSHOT_FRAME", "1", 1);
    testing::internal::CaptureStderr();
    ASSERT_EQ(gfx_init(kW, kH, "capture test"), 1);
    testing::internal::GetCapturedStderr();
    draw_frame();
    std::ifstream in(shot, std::ios::binary);
    const std::vector<uint8_t> d((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The headers take 54 bytes, and four-byte pixels need no row padding: 54 + 12,288 = 12,342.
    ASSERT_EQ(d.size(), 54u + kW * kH * 4);
    const size_t red = 54 + (size_t(10) * kW + 10) * 4;  // B, G, R, A, top row first
    EXPECT_EQ(d[red], 0);
    EXPECT_EQ(d[red + 1], 0);
    EXPECT_EQ(d[red + 2], 255);
    EXPECT_EQ(d[red + 3], 255);
}

}  // namespace
