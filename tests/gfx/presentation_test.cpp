#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "gfx/gfx_init.h"
#include "gfx/device/gfx_state.h"
#include "gfx/frame/presentation.h"
#include "host/event_pump.h"

namespace {

// Presentation requests on a dummy-driver window of 800 x 600 (that driver
// cannot maximise, so maximising reports failure and logs nothing).
class PresentationTest : public ::testing::Test {
protected:
    void start() {
        testing::internal::CaptureStderr();
        ASSERT_EQ(gfx_init(800, 600, "presentation test"), 1);
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(apply(0, 0, 0, 0), "");  // the read before the main entry
        host_input_state()->presentation_changed = 0;
    }
    void start_recording() {
        setenv("KAVRIN_RECORDING_PRESENTATION", "1", 1);
        setenv("KAVRIN_RECORDING_WIDTH", "640", 1);
        setenv("KAVRIN_RECORDING_HEIGHT", "360", 1);
        setenv("KAVRIN_RECORDING_FPS", "30", 1);
        start();
    }
    void TearDown() override {
        testing::internal::CaptureStderr();
        gfx_shutdown();
        testing::internal::GetCapturedStderr();
        for (const char* v : {"KAVRIN_RECORDING_PRESENTATION", "KAVRIN_RECORDING_WIDTH", "KAVRIN_RECORDING_HEIGHT",
                              "KAVRIN_RECORDING_FPS"}) {
            unsetenv(v);
        }
    }
    static std::string apply(int32_t seq, int32_t flags, int32_t w, int32_t h) {
        const HostRequest r{seq, flags, w, h};
        testing::internal::CaptureStderr();
        gfx_apply_presentation_request(&r);
        return testing::internal::GetCapturedStderr();
    }
    static int32_t logical_w() { return gfx_presentation()->logical_width; }
    static int32_t logical_h() { return gfx_presentation()->logical_height; }
    static int32_t window_w() {
        int w = 0, h = 0;
        SDL_GetWindowSize(gfx_window(), &w, &h);
        return w;
    }
};

TEST_F(PresentationTest, ActsOncePerNewSequence) {
    start();
    // Generations carry on from earlier start-ups in this process.
    const GfxState* g = gfx_state();
    const std::string windowed =
        "Kavrin window presentation: mode=windowed\n"
        "Kavrin window presentation: mode=windowed logical=1024x600 native=1024x600 drawable=1024x600 "
        "display_scale=1.000 display_generation=" +
        std::to_string(g->display_generation + 1) + " density_generation=" + std::to_string(g->density_generation) +
        "\n";
    EXPECT_EQ(apply(1, 1, 1024, 600), windowed);
    EXPECT_EQ(window_w(), 1024);
    EXPECT_EQ(logical_w(), 1024);
    EXPECT_EQ(host_input_state()->presentation_changed, 1);
    // The same sequence again, whatever it asks, changes nothing.
    EXPECT_EQ(apply(1, 8, 300, 200), "");
    EXPECT_EQ(logical_w(), 1024);
    // A request without a known bit is consumed.
    EXPECT_EQ(apply(2, 16, 300, 200), "");
    EXPECT_EQ(apply(2, 8, 300, 200), "");
    EXPECT_EQ(logical_w(), 1024);
    // Any different number is new, also a smaller one.
    EXPECT_EQ(apply(-5, 8, 300, 200), "");
    EXPECT_EQ(logical_w(), 300);
    EXPECT_EQ(logical_h(), 200);
}

TEST_F(PresentationTest, TheFirstSetBitWins) {
    start();
    // Bits 2 and 4: only fullscreen; the logical size stays.
    EXPECT_EQ(apply(1, 6, 1600, 720), "Kavrin window presentation: mode=fullscreen\n");
    EXPECT_NE(SDL_GetWindowFlags(gfx_window()) & SDL_WINDOW_FULLSCREEN, 0u);
    EXPECT_EQ(logical_w(), 800);
    // Bits 1 and 8: leave fullscreen at the given size.
    EXPECT_NE(apply(2, 9, 1024, 600).find("mode=windowed logical=1024x600"), std::string::npos);
    EXPECT_EQ(SDL_GetWindowFlags(gfx_window()) & SDL_WINDOW_FULLSCREEN, 0u);
}

TEST_F(PresentationTest, LogicalSizeRequests) {
    start();
    const int32_t generation = gfx_state()->display_generation;
    // Logical only, refused without a positive size.
    EXPECT_EQ(apply(1, 8, 0, 720), "");
    EXPECT_EQ(logical_w(), 800);
    EXPECT_EQ(host_input_state()->presentation_changed, 0);
    EXPECT_EQ(gfx_state()->display_generation, generation);
    EXPECT_EQ(apply(2, 8, 1600, 720), "");
    EXPECT_EQ(logical_w(), 1600);
    EXPECT_EQ(logical_h(), 720);
    EXPECT_EQ(gfx_state()->display_generation, generation + 1);
    EXPECT_EQ(gfx_display_metrics()->logical_width, 1600);
    EXPECT_EQ(window_w(), 800);  // the window keeps its size
    // Logical and maximise: a refused size keeps the logical size, and the
    // maximise is still attempted.
    EXPECT_EQ(apply(3, 4, 0, 600), "");
    EXPECT_EQ(logical_w(), 1600);
    EXPECT_EQ(apply(4, 4, 1280, 720), "");
    EXPECT_EQ(logical_w(), 1280);
    EXPECT_EQ(host_input_state()->presentation_changed, 1);
}

TEST_F(PresentationTest, RecordingWindowKeepsItsSizeAndStaysHidden) {
    start_recording();
    SDL_Window* w = gfx_window();
    EXPECT_EQ(apply(1, 2, 0, 0), "");
    EXPECT_EQ(SDL_GetWindowFlags(w) & SDL_WINDOW_FULLSCREEN, 0u);
    EXPECT_NE(SDL_GetWindowFlags(w) & SDL_WINDOW_HIDDEN, 0u);
    EXPECT_EQ(apply(2, 1, 1024, 600), "");
    EXPECT_EQ(logical_w(), 1024);
    EXPECT_EQ(window_w(), 640);
    EXPECT_EQ(gfx_display_metrics()->logical_width, 1024);
    EXPECT_EQ(apply(3, 4, 1600, 720), "");
    EXPECT_EQ(logical_w(), 1600);
    EXPECT_EQ(window_w(), 640);
    EXPECT_EQ(gfx_maximize_window(1), 1);
}

TEST_F(PresentationTest, NothingWithoutAWindow) {
    // No start-up: the first read is remembered, the next one finds no window.
    gfx_presentation_requests_reset();
    EXPECT_EQ(apply(0, 0, 0, 0), "");
    EXPECT_EQ(apply(1, 1, 1024, 600), "");
    EXPECT_EQ(apply(2, 2, 0, 0), "");
    EXPECT_EQ(gfx_maximize_window(1), 0);
    gfx_resize_window(1024, 600);
    EXPECT_EQ(gfx_window(), nullptr);
}

}  // namespace
