/*
 * Exercises the start-up rendering self-test at three levels: the verdict on hand-made pixels, the
 * whole test on a software renderer whose surface can be read back, and gfx_init choosing from two
 * environment variables whether to run it. The first two levels compare the return value, the text
 * captured from stderr and the result record behind startup_render_test_result(). That record is
 * shared and outlives a call, so the table test clears it before each row. The switch test has
 * only the captured log to go by.
 */
#include <SDL3/SDL_render.h>
#include <SDL3/SDL_surface.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "gfx/gfx_init.h"
#include "gfx/device/startup_render_test.h"

namespace {

// One row of the table. passed is expected twice, as the return value and as the field of the
// record; error is compared as a string, so a pass holds an empty one and not null.
struct Verdict {
    uint8_t pixel[4];
    int32_t passed;
    int32_t correct;
    const char* error;
    const char* log;
};

TEST(RenderSelfTest, VerdictOnTheReadBackPixel) {
    // Three channels at 255 and one at 0 count as magenta in either order given here. Black fails
    // whether its alpha is 255 or 0. The rest pass as an unexpected format, so grey 128 still
    // counts as one correct pixel.
    const Verdict cases[] = {
        {{255, 0, 255, 255}, 1, 1, "",
         "STARTUP TEST PASSED: SDL rendering verified\n"
         "  Test pixel readback: [0]=255 [1]=0 [2]=255 [3]=255 (magenta pattern detected)\n"},
        // Magenta with its channels in another order is still magenta.
        {{255, 255, 0, 255}, 1, 1, "",
         "STARTUP TEST PASSED: SDL rendering verified\n"
         "  Test pixel readback: [0]=255 [1]=255 [2]=0 [3]=255 (magenta pattern detected)\n"},
        {{0, 0, 0, 255}, 0, 0, "SDL pixel verification failed: got black [0,0,0,255]. Rendering may not be working.",
         "STARTUP TEST FAILED: SDL pixel verification failed: got black [0,0,0,255]. Rendering may not be working.\n"
         "  SDL_Renderer: unknown\n"},
        {{0, 0, 0, 0}, 0, 0, "SDL pixel verification failed: got black [0,0,0,0]. Rendering may not be working.",
         "STARTUP TEST FAILED: SDL pixel verification failed: got black [0,0,0,0]. Rendering may not be working.\n"
         "  SDL_Renderer: unknown\n"},
        {{128, 128, 128, 255}, 1, 1, "",
         "STARTUP TEST PASSED: SDL rendering verified (unexpected format)\n"
         "  Test pixel readback: [0]=128 [1]=128 [2]=128 [3]=255\n"},
        // Two high and two low channels: not the pattern, not black.
        {{255, 0, 255, 0}, 1, 1, "",
         "STARTUP TEST PASSED: SDL rendering verified (unexpected format)\n"
         "  Test pixel readback: [0]=255 [1]=0 [2]=255 [3]=0\n"},
    };
    for (const Verdict& c : cases) {
        // Each row expects exactly one tested pixel, so nothing may carry over from the row
        // before. The failing rows expect the renderer to be named "unknown" after this clear with
        // null.
        startup_render_test_clear(nullptr);
        testing::internal::CaptureStderr();
        EXPECT_EQ(startup_render_test_verdict(c.pixel), c.passed);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.log);
        const RenderTestResult* const r = startup_render_test_result();
        EXPECT_EQ(r->passed, c.passed);
        EXPECT_EQ(r->pixels_tested, 1);
        EXPECT_EQ(r->pixels_correct, c.correct);
        EXPECT_STREQ(r->error, c.error);
    }
}

// On SDL's software renderer over a plain surface.
class RenderSelfTestOnSurface : public ::testing::Test {
protected:
    void SetUp() override {
        surface_ = SDL_CreateSurface(1280, 720, SDL_PIXELFORMAT_ARGB8888);
        ASSERT_NE(surface_, nullptr);
        renderer_ = SDL_CreateSoftwareRenderer(surface_);
        ASSERT_NE(renderer_, nullptr);
    }
    // The renderer draws into the surface, so it goes first.
    void TearDown() override {
        SDL_DestroyRenderer(renderer_);
        SDL_DestroySurface(surface_);
    }
    // Packs the pixel with red in the top byte and alpha in the lowest, whatever the surface's own
    // layout: opaque magenta is 0xFF00FFFF.
    uint32_t at(int x, int y) {
        // SDL queues drawing commands; until they are flushed the surface may still hold older
        // pixels.
        SDL_FlushRenderer(renderer_);
        uint8_t r = 0, g = 0, b = 0, a = 0;
        SDL_ReadSurfacePixel(surface_, x, y, &r, &g, &b, &a);
        return (uint32_t{r} << 24) | (uint32_t{g} << 16) | (uint32_t{b} << 8) | a;
    }
    std::string run(int32_t w, int32_t h, int32_t want) {
        testing::internal::CaptureStderr();
        EXPECT_EQ(startup_render_test(renderer_, w, h), want);
        return testing::internal::GetCapturedStderr();
    }

    SDL_Surface* surface_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
};

TEST_F(RenderSelfTestOnSurface, AWorkingRendererPassesAndLeavesTheSquareOnTheWindow) {
    EXPECT_EQ(run(1280, 720, 1),
              "STARTUP TEST PASSED: SDL rendering verified\n"
              "  Test pixel readback: [0]=255 [1]=0 [2]=255 [3]=255 (magenta pattern detected)\n");
    const RenderTestResult* const r = startup_render_test_result();
    EXPECT_EQ(r->pixels_tested, 1);
    EXPECT_EQ(r->pixels_correct, 1);
    EXPECT_STREQ(r->renderer, "software");
    EXPECT_STREQ(r->info, "SDL3 renderer");
    EXPECT_STREQ(r->error, "");
    // The square covers (590, 310) to (690, 410) on a black target.
    const uint32_t magenta = 0xFF00FFFFu;
    const uint32_t black = 0x000000FFu;
    // The far edges are exclusive: (1280 - 100) / 2 = 590 and 590 + 100 = 690, so column 689 is
    // the last magenta one and 690 is black again. Down the window it is 310 to 409.
    EXPECT_EQ(at(590, 310), magenta);
    EXPECT_EQ(at(689, 409), magenta);
    EXPECT_EQ(at(589, 310), black);
    EXPECT_EQ(at(690, 409), black);
    EXPECT_EQ(at(0, 0), black);
}

TEST_F(RenderSelfTestOnSurface, NoOffscreenTargetIsAWarningAndAPass) {
    // A target of no size cannot be made; the window's own target still draws.
    const std::string log = run(0, 0, 1);
    // Searching backwards from position 0 matches only a prefix. The reason SDL gives after it is
    // left open, as its wording is not ours.
    EXPECT_EQ(log.rfind("STARTUP TEST WARNING: SDL_CreateTexture (target) failed: ", 0), 0u) << log;
    EXPECT_NE(log.find(". Cannot verify rendering.\nSTARTUP TEST PASSED: SDL renderer created (readback not "
                       "available)\n"),
              std::string::npos)
        << log;
    EXPECT_EQ(startup_render_test_result()->passed, 1);
    // No pixel was read, so this pass differs from a verified one by its count of 0.
    EXPECT_EQ(startup_render_test_result()->pixels_tested, 0);
}

TEST(RenderSelfTest, ARendererThatCannotClearFails) {
    testing::internal::CaptureStderr();
    EXPECT_EQ(startup_render_test(nullptr, 64, 48), 0);
    const std::string log = testing::internal::GetCapturedStderr();
    const RenderTestResult* const r = startup_render_test_result();
    EXPECT_EQ(std::string(r->error).rfind("SDL_RenderClear failed: ", 0), 0u) << r->error;
    // The log repeats the record's error, whatever SDL put in it, and ends there: no renderer line
    // follows, as it does after a black pixel.
    EXPECT_EQ(log, std::string("STARTUP TEST FAILED: ") + r->error + "\n");
    EXPECT_STREQ(r->renderer, "unknown");
    EXPECT_EQ(r->passed, 0);
}

// Whether start-up runs the test, on the dummy video driver.
TEST(RenderSelfTest, TheTwoSwitches) {
    struct Case {
        const char* run;   // null: unset
        const char* skip;  // null: unset
        bool runs;
    };
    // Only the exact string "0" turns a switch off: "00" and the empty string both run the test.
    // Skip wins when both are on, and with the run switch unset nothing runs.
    const Case cases[] = {
        {nullptr, nullptr, false}, {"1", nullptr, true}, {"0", nullptr, false}, {"00", nullptr, true},
        {"", nullptr, true},       {"1", "1", false},    {"1", "0", true},      {nullptr, "1", false},
    };
    for (const Case& c : cases) {
        // Sets or removes one variable. Both are put for each row, so a row never inherits a value
        // from the one before.
        auto put = [](const char* name, const char* value) {
            if (value == nullptr) {
                unsetenv(name);
            } else {
                setenv(name, value, 1);
            }
        };
        put("KAVRIN_RUN_RENDER_TEST", c.run);
        put("KAVRIN_SKIP_RENDER_TEST", c.skip);
        testing::internal::CaptureStderr();
        // Start-up must succeed whether or not the test runs.
        EXPECT_EQ(gfx_init(320, 200, "render test switches"), 1);
        gfx_shutdown();
        const std::string log = testing::internal::GetCapturedStderr();
        // The newline right after "verified" matters: a pass with "(unexpected format)" does not
        // match, so only the magenta pattern counts as having run.
        const bool ran = log.find("STARTUP TEST PASSED: SDL rendering verified\n") != std::string::npos;
        EXPECT_EQ(ran, c.runs) << (c.run ? c.run : "unset") << " / " << (c.skip ? c.skip : "unset") << "\n" << log;
    }
    // The environment belongs to the process, so tests that run later would otherwise start with
    // the last row's values.
    unsetenv("KAVRIN_RUN_RENDER_TEST");
    unsetenv("KAVRIN_SKIP_RENDER_TEST");
}

}  // namespace
