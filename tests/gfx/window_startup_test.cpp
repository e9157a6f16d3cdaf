/*
 * Starts the graphics layer under chosen environment switches and compares the log, window flags
 * and global state it leaves with expected values. A fixture clears the switches, `start` runs one
 * start-up and hands back what it wrote to stderr, and `TearDown` shuts down again, so tests that
 * walk a table of cases call it by hand between passes. Graphics state, the environment and SDL's
 * hints belong to the whole process, so switches must be set before `start` and cleared
 * afterwards, or one case would colour the next. The last two tests call the switch parsers
 * directly and open no window.
 */
#include <gtest/gtest.h>

#include <SDL3/SDL_hints.h>
#include <SDL3/SDL_properties.h>
#include <SDL3/SDL_render.h>
#include <SDL3/SDL_video.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "gfx/device/display_metrics.h"
#include "gfx/admission/env_integer.h"
#include "gfx/gfx_init.h"
#include "gfx/device/gfx_state.h"
#include "gfx/frame/window.h"
#include "host/event_pump.h"

namespace {

// Cleared before and after each test of the fixture. A switch that a test sets but that is absent
// from this list would stay in the environment for the tests that follow.
const char* const kSwitches[] = {
    "KAVRIN_RECORDING_PRESENTATION", "KAVRIN_RECORDING_WIDTH", "KAVRIN_RECORDING_HEIGHT",
    "KAVRIN_RECORDING_FPS",          "KAVRIN_SCREENSHOT_ONCE", "KAVRIN_EXIT_AFTER_SCREENSHOT",
    "KAVRIN_SCREENSHOT_FRAME",       "KAVRIN_WINDOW_HIDDEN",   "KAVRIN_WINDOW_START_MINIMIZED",
    "KAVRIN_RUN_RENDER_TEST",        "KAVRIN_SKIP_RENDER_TEST",
};

// Start-up on the dummy video driver with chosen switches.
class WindowStartupTest : public ::testing::Test {
protected:
    // Clears values inherited from the shell too, so that a developer's own settings cannot change
    // the expected logs.
    void SetUp() override {
        for (const char* v : kSwitches) unsetenv(v);
    }
    // Runs more than once in the table tests: by hand after each case, then again by the test
    // framework. Shutdown must therefore bear being called when nothing is running. Its log is
    // captured only to keep it out of the test output.
    void TearDown() override {
        testing::internal::CaptureStderr();
        gfx_shutdown();
        testing::internal::GetCapturedStderr();
        for (const char* v : kSwitches) unsetenv(v);
    }
    // Returns only what start-up itself wrote to stderr. The framework allows one stderr capture
    // at a time, so a caller must have ended its own before calling this. The size is a request: a
    // valid recording presentation replaces it.
    std::string start(int32_t w = 800, int32_t h = 600) {
        testing::internal::CaptureStderr();
        EXPECT_EQ(gfx_init(w, h, "startup test"), 1);
        return testing::internal::GetCapturedStderr();
    }
    // Takes text rather than numbers so that malformed values can be passed. The final 1 of each
    // call overwrites a value left by an earlier case.
    static void set_recording(const char* on, const char* w, const char* h, const char* fps) {
        setenv("KAVRIN_RECORDING_PRESENTATION", on, 1);
        setenv("KAVRIN_RECORDING_WIDTH", w, 1);
        setenv("KAVRIN_RECORDING_HEIGHT", h, 1);
        setenv("KAVRIN_RECORDING_FPS", fps, 1);
    }
    static SDL_WindowFlags flags() { return SDL_GetWindowFlags(gfx_window()); }
    static int vsync() {
        // Not a value the tests expect, so a query that fails without writing `v` shows up as a
        // mismatch instead of passing for 0 or 1.
        int v = -7;
        SDL_GetRenderVSync(gfx_renderer(), &v);
        return v;
    }
};

// The Kavrin lines of a log, in order (SDL's own lines are left out).
std::vector<std::string> kavrin_lines(const std::string& log) {
    std::vector<std::string> lines;
    size_t at = 0;
    while (at < log.size()) {
        const size_t end = log.find('\n', at);
        const std::string line = log.substr(at, end - at);
        // Searching backwards from position 0 can match only at the start of the line, so this is
        // a prefix test; a line that mentions the word further on is dropped.
        if (line.rfind("Kavrin", 0) == 0) lines.push_back(line);
        // A last line without a newline has already been taken whole by `substr`. Without this
        // break, `npos + 1` would wrap to 0 and the scan would start over for ever.
        if (end == std::string::npos) break;
        at = end + 1;
    }
    return lines;
}

TEST_F(WindowStartupTest, NormalPresentation) {
    const std::string log = start();
    const GfxState* g = gfx_state();
    // Read from the state, not written as literals, because these counters carry on across
    // start-ups in the same process and so depend on which tests ran before. The surface and
    // renderer generations start again at 1, so the expected text can hold them as they are.
    const std::string gens = "display_generation=" + std::to_string(g->display_generation) +
                             " density_generation=" + std::to_string(g->density_generation);
    const std::vector<std::string> want = {
        "Kavrin graphics initialized (SDL renderer): 800x600 name=software",
        "Kavrin renderer loading screen presented: backend=sdl reason=none surface_generation=1 "
        "renderer_generation=1",
        "Kavrin display metrics: logical=800x600 native=800x600 drawable=800x600 scale=1.000 display_scale=1.000 " +
            gens,
    };
    // Compares the whole list, so an added, missing or reordered line fails here, not just a
    // changed one.
    EXPECT_EQ(kavrin_lines(log), want);
    EXPECT_NE(flags() & SDL_WINDOW_RESIZABLE, 0u);
    EXPECT_NE(flags() & SDL_WINDOW_HIGH_PIXEL_DENSITY, 0u);
    EXPECT_EQ(flags() & SDL_WINDOW_HIDDEN, 0u);
    EXPECT_EQ(vsync(), 1);
    EXPECT_EQ(g->presentation.recording, 0);
    EXPECT_EQ(g->restore_state, RESTORE_READY);
    EXPECT_EQ(g->drawing_allowed, 1);
    EXPECT_EQ(g->screenshot.path[0], '\0');
    EXPECT_EQ(g->screenshot.frame, 1);
    // The live input starts at rest.
    const HostInputState* in = host_input_state();
    EXPECT_EQ(in->quit, 0);
    EXPECT_EQ(in->pump_latch, 0);
    EXPECT_EQ(in->pointers[5].id, 5);
    // At rest a latch holds -1, not 0; the entries at 0 and 511 are sampled.
    EXPECT_EQ(in->key_latch[0], -1);
    EXPECT_EQ(in->key_latch[511], -1);

    // Shuts down by hand to look at the log and the state left behind; `g` is read on past this
    // point, so the state object has to outlive the shutdown.
    testing::internal::CaptureStderr();
    gfx_shutdown();
    EXPECT_EQ(kavrin_lines(testing::internal::GetCapturedStderr()),
              std::vector<std::string>{"Kavrin graphics shutdown"});
    EXPECT_EQ(gfx_window(), nullptr);
    EXPECT_EQ(gfx_renderer(), nullptr);
    EXPECT_EQ(g->surface_generation, 0u);
    EXPECT_EQ(g->usable_width, 0);
    EXPECT_EQ(g->restore_state, RESTORE_NOT_INITIALIZED);
    // The display generations never go back, and a second start-up works.
    const int32_t generation = g->display_generation;
    start();
    // Compared with the value read after the shutdown, so neither the shutdown nor the new start
    // may set the counter back, whereas the surface generation is expected at 1 again.
    EXPECT_GT(g->display_generation, generation);
    EXPECT_EQ(g->surface_generation, 1u);
}

TEST_F(WindowStartupTest, RecordingPresentation) {
    set_recording("1", "640", "360", "30");
    const std::vector<std::string> lines = kavrin_lines(start());
    // Stops the test before `lines[0]` and `lines[1]` would be read out of range.
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[0], "Kavrin recording presentation: hidden=1 logical=640x360 physical=640x360 fps=30");
    EXPECT_EQ(lines[1], "Kavrin graphics initialized (SDL renderer): 640x360 name=software");
    EXPECT_NE(flags() & SDL_WINDOW_HIDDEN, 0u);
    EXPECT_EQ(flags() & SDL_WINDOW_RESIZABLE, 0u);
    EXPECT_EQ(vsync(), 0);
    int w = 0, h = 0;
    SDL_GetWindowSize(gfx_window(), &w, &h);
    EXPECT_EQ(w, 640);
    EXPECT_EQ(h, 360);
    // The 800 x 600 passed by `start` gives way to the recording size in the window and in the
    // presentation alike.
    EXPECT_EQ(gfx_presentation()->logical_width, 640);
    EXPECT_EQ(gfx_presentation()->recording_fps, 30);
}

TEST_F(WindowStartupTest, RecordingNeedsAllFourSwitchesValid) {
    const struct {
        const char *on, *w, *h, *fps;
    } cases[] = {
        {"1", "640abc", "360", "30"}, {"1", "640", "0", "30"}, {"1", "640", "360", "-30"},
        {"1", "", "360", "30"},       {"0", "640", "360", "30"}, {"1", " 640", "360", "30"},
    };
    // Each case spoils one switch and leaves the other three valid: trailing letters, zero, a
    // negative rate, an empty width, the switch off, a leading blank. One bad value drops the
    // recording as a whole, so the width falls back to the 800 given to `start`.
    for (const auto& c : cases) {
        set_recording(c.on, c.w, c.h, c.fps);
        const std::string log = start();
        EXPECT_EQ(log.find("recording presentation"), std::string::npos) << c.on << " " << c.w << " " << c.h;
        EXPECT_EQ(gfx_presentation()->recording, 0);
        EXPECT_EQ(gfx_presentation()->logical_width, 800);
        EXPECT_EQ(flags() & SDL_WINDOW_HIDDEN, 0u);
        TearDown();
    }
}

TEST_F(WindowStartupTest, RecordingSizesAreBounded) {
    const struct {
        const char *w, *h;
        const char* refused;  // the refusal line, or null when the size is taken
    } cases[] = {
        {"8193", "2", "KAVRIN_RECORDING_WIDTH=8193"},
        {"2", "16384", "KAVRIN_RECORDING_HEIGHT=16384"},
        {"8192", "2", nullptr},
    };
    // The limit is inclusive: 8192 is taken and 8193 refused, for width and height separately. The
    // other side is kept at 2, so the largest window that is really made has only 8192 x 2 = 16384
    // pixels.
    for (const auto& c : cases) {
        set_recording("1", c.w, c.h, "30");
        const std::vector<std::string> lines = kavrin_lines(start());
        ASSERT_FALSE(lines.empty());
        if (c.refused != nullptr) {
            // The refusal must come before the other Kavrin lines and name the switch with its
            // value.
            EXPECT_EQ(lines[0], std::string("Kavrin recording presentation refused: ") + c.refused +
                                    " is above 8192; the normal presentation is used");
            EXPECT_EQ(gfx_presentation()->recording, 0);
            EXPECT_EQ(gfx_presentation()->logical_width, 800);
        } else {
            EXPECT_EQ(lines[0], "Kavrin recording presentation: hidden=1 logical=8192x2 physical=8192x2 fps=30");
            EXPECT_EQ(gfx_presentation()->logical_width, 8192);
        }
        TearDown();
    }
}

TEST_F(WindowStartupTest, HiddenWindowSwitch) {
    const struct {
        const char* value;  // null: unset
        bool hidden;
    } cases[] = {{nullptr, false}, {"0", false}, {"00", true}, {"1", true}, {"", true}};
    // Only an unset switch or exactly "0" leaves the window visible; "00" and an empty value hide
    // it, in line with `gfx_env_not_zero`.
    for (const auto& c : cases) {
        if (c.value != nullptr) setenv("KAVRIN_WINDOW_HIDDEN", c.value, 1);
        start();
        EXPECT_EQ((flags() & SDL_WINDOW_HIDDEN) != 0, c.hidden) << (c.value ? c.value : "(unset)");
        TearDown();
    }
}

TEST_F(WindowStartupTest, ScreenshotRequest) {
    const struct {
        const char* path;   // null: unset
        const char* frame;  // null: unset
        const char* exit_after;
        int32_t want_frame, want_exit;
    } cases[] = {
        {"shot.png", "3", "1", 3, 1},    {"shot.png", "3x", "10", 1, 1}, {"shot.png", "0", "0", 1, 0},
        {"shot.png", "-2", "yes", 1, 0}, {"shot.png", "", nullptr, 1, 0}, {"", "3", "1", 1, 0},
        {nullptr, "3", "1", 1, 0},
    };
    // A frame that is not a positive whole number falls back to 1, as "3x", "0" and "-2" show. For
    // the exit switch "10" counts as on and "yes" as off. With an empty or unset path there is no
    // request, so frame "3" and exit "1" are ignored and the defaults 1 and 0 stand.
    for (const auto& c : cases) {
        for (const char* v : {"KAVRIN_SCREENSHOT_ONCE", "KAVRIN_SCREENSHOT_FRAME", "KAVRIN_EXIT_AFTER_SCREENSHOT"}) {
            unsetenv(v);
        }
        if (c.path) setenv("KAVRIN_SCREENSHOT_ONCE", c.path, 1);
        if (c.frame) setenv("KAVRIN_SCREENSHOT_FRAME", c.frame, 1);
        if (c.exit_after) setenv("KAVRIN_EXIT_AFTER_SCREENSHOT", c.exit_after, 1);
        start();
        const ScreenshotRequest& s = gfx_state()->screenshot;
        EXPECT_STREQ(s.path, c.path ? c.path : "");
        EXPECT_EQ(s.frame, c.want_frame) << (c.frame ? c.frame : "(unset)");
        EXPECT_EQ(s.exit_after, c.want_exit) << (c.exit_after ? c.exit_after : "(unset)");
        EXPECT_EQ(s.taken, 0);
        TearDown();
    }
    // A path of 1023 bytes is kept whole; a longer one is refused, never
    // cut to another file's name.
    for (const size_t n : {size_t(1023), size_t(1024), size_t(2000)}) {
        const std::string long_path(n, 'p');
        setenv("KAVRIN_SCREENSHOT_ONCE", long_path.c_str(), 1);
        const std::string log = start();
        const ScreenshotRequest& s = gfx_state()->screenshot;
        EXPECT_EQ(s.path, n <= 1023 ? long_path : std::string()) << n;
        EXPECT_EQ(s.path_refused, n <= 1023 ? 0 : 1) << n;
        const std::string refusal = "Kavrin screenshot path refused: " + std::to_string(n) +
                                    " bytes, more than 1023; no screenshot is written";
        // Checks both directions: the refusal has to appear for 1024 and 2000 bytes and must be
        // absent for 1023.
        EXPECT_EQ(log.find(refusal) != std::string::npos, n > 1023) << log;
        TearDown();
    }
}

// The dummy driver's display is 1024 x 768, smaller than a 1280 x 720
// window centred on it: the safe area is the part of the window over the
// display's usable bounds.
TEST_F(WindowStartupTest, SafeAreaIsCutToTheUsableDisplay) {
    start(1280, 720);
    SDL_Rect usable;
    ASSERT_TRUE(SDL_GetDisplayUsableBounds(SDL_GetDisplayForWindow(gfx_window()), &usable));
    // These preconditions pin the display and window geometry from which the numbers below follow,
    // so a driver with another display stops here and not at a puzzling safe area.
    ASSERT_EQ(usable.w, 1024);
    ASSERT_EQ(usable.h, 768);
    int x = 0, y = 0;
    SDL_GetWindowPosition(gfx_window(), &x, &y);
    // Centring gives (1024 - 1280) / 2 = -128 across and (768 - 720) / 2 = 24 down.
    ASSERT_EQ(x, -128);
    ASSERT_EQ(y, 24);
    // In window coordinates the display begins at 0 - (-128) = 128 and is 1024 wide, so 128 pixels
    // are lost on either side. Vertically the window spans 24 to 744 within 768, so nothing is
    // cut: y stays 0 and the height 720.
    const GfxRectF safe = gfx_window_safe_area();
    EXPECT_EQ(safe.x, 128.0f);
    EXPECT_EQ(safe.y, 0.0f);
    EXPECT_EQ(safe.w, 1024.0f);
    EXPECT_EQ(safe.h, 720.0f);
    const DisplayMetrics* m = gfx_display_metrics();
    EXPECT_EQ(m->safe_area.x, 128.0f);
    EXPECT_EQ(m->safe_area.w, 1024.0f);
    // These are the display's own usable bounds, not the cut area, hence a height of 768 and not
    // 720.
    EXPECT_EQ(gfx_state()->usable_width, 1024);
    EXPECT_EQ(gfx_state()->usable_height, 768);
    // The pointer normalisation follows the safe area from the next pump.
    pump_events_once();
    EXPECT_EQ(host_input_state()->norm_x, 128);
    EXPECT_EQ(host_input_state()->norm_width, 1024);
    host_frame_end();
}

// The software renderer presents through the video driver's own window
// surface, not through a texture of a hidden renderer, which SDL otherwise
// makes even on the dummy driver (the choice depends on no driver; the
// offscreen one would load the system's EGL, whose own allocations the leak
// checker reports). A choice already made (a hint set, as the environment
// sets one) is left as it is.
TEST_F(WindowStartupTest, SoftwareWindowSurfaceIsTheDriversOwn) {
    // Copies the text, since the pointer from `getenv` may not survive the later `setenv` calls.
    // An unset variable is saved as an empty string, which `restore` turns back into unset.
    const auto saved = [](const char* name) {
        const char* const v = getenv(name);
        return std::string(v != nullptr ? v : "");
    };
    const auto restore = [](const char* name, const std::string& v) {
        if (v.empty()) {
            unsetenv(name);
        } else {
            setenv(name, v.c_str(), 1);
        }
    };
    const std::string render_driver = saved("SDL_RENDER_DRIVER");
    const std::string video_driver = saved("SDL_VIDEODRIVER");
    setenv("SDL_RENDER_DRIVER", "software", 1);
    {
        const char* const video = "dummy";
        setenv("SDL_VIDEODRIVER", video, 1);
        // Drops a value set by an earlier start-up, so that the "0" checked below comes from this
        // one.
        SDL_ResetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION);
        start();
        ASSERT_NE(gfx_renderer(), nullptr) << video;
        EXPECT_STREQ(SDL_GetRendererName(gfx_renderer()), SDL_SOFTWARE_RENDERER) << video;
        EXPECT_STREQ(SDL_GetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION), "0") << video;
        // SDL keeps a texture framebuffer's state under this window property.
        EXPECT_EQ(SDL_GetPointerProperty(SDL_GetWindowProperties(gfx_window()), "SDL.internal.window.texturedata",
                                         nullptr),
                  nullptr)
            << video;
        testing::internal::CaptureStderr();
        gfx_shutdown();
        testing::internal::GetCapturedStderr();

        // Set before the second start-up to stand for a choice already made; finding "1"
        // afterwards shows that start-up did not overwrite it.
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "1");
        start();
        EXPECT_STREQ(SDL_GetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION), "1") << video;
        testing::internal::CaptureStderr();
        gfx_shutdown();
        testing::internal::GetCapturedStderr();
    }
    SDL_ResetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION);
    restore("SDL_VIDEODRIVER", video_driver);
    restore("SDL_RENDER_DRIVER", render_driver);
}

TEST(WindowSwitchTest, ParsingRules) {
    const struct {
        const char* text;
        int32_t ok, value;
    } ints[] = {
        {"640", 1, 640},       {"1", 1, 1},   {"+5", 1, 5},       {"0", 0, 0},      {"-2", 0, 0},
        {"640abc", 0, 0},      {"", 0, 0},    {nullptr, 0, 0},    {" 5", 0, 0},     {"5 ", 0, 0},
        {"2147483647", 1, 2147483647},        {"2147483648", 0, 0}, {"99999999999999999999", 0, 0},
        {"0x10", 0, 0},        {"+", 0, 0},
    };
    // The table covers the edges: a leading plus is accepted but not alone, blanks on either side
    // are refused, 2147483647 is the largest value that fits and 2147483648 is one too many, and
    // the twenty-digit number exceeds even 64 bits. `v` is compared only on success, so nothing is
    // required of it after a refusal.
    for (const auto& c : ints) {
        int32_t v = -1;
        EXPECT_EQ(gfx_env_positive_int(c.text, &v), c.ok) << (c.text ? c.text : "(null)");
        if (c.ok) {
            EXPECT_EQ(v, c.value);
        }
    }
    EXPECT_EQ(gfx_env_not_zero(nullptr), 0);
    EXPECT_EQ(gfx_env_not_zero("0"), 0);
    EXPECT_EQ(gfx_env_not_zero("00"), 1);
    EXPECT_EQ(gfx_env_not_zero(""), 1);

    const struct {
        const char *watch, *dev;
        int32_t on;
    } watch[] = {
        {"0", "1", 0}, {"1", nullptr, 1}, {"10", "0", 1}, {"2", "1", 0},
        {"", "1", 1},  {nullptr, "1x", 1}, {nullptr, "0", 0}, {nullptr, nullptr, 0},
    };
    // A non-empty first value decides alone: "0" beats a second value of "1", and "10" beats "0".
    // Only when the first is empty or unset does the second count, as in the empty and "1" case,
    // which gives 1. With both unset the watch is off.
    for (const auto& c : watch) {
        EXPECT_EQ(gfx_asset_watch_wanted(c.watch, c.dev), c.on)
            << (c.watch ? c.watch : "(unset)") << " / " << (c.dev ? c.dev : "(unset)");
    }
}

// The window surface is the video driver's own unless the environment
// chose otherwise; an empty value is no choice (SDL reads it as unset).
TEST(WindowSwitchTest, WindowSurfaceAccelerationChoice) {
    const struct {
        const char* hint;
        const char* set;
    } cases[] = {
        {nullptr, "0"}, {"", "0"}, {"0", nullptr}, {"1", nullptr}, {"opengl", nullptr}, {"software", nullptr},
    };
    // A null result means the hint is to be left alone, which `EXPECT_STREQ` tells apart from an
    // empty string. Even an explicit "0" gives null, because it is already a choice.
    for (const auto& c : cases) {
        const char* const set = gfx_window_surface_acceleration(c.hint);
        EXPECT_STREQ(set, c.set) << (c.hint ? c.hint : "(unset)");
    }
}

}  // namespace
