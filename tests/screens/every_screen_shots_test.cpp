// Pictures of every screen as the game draws it (loading, menu, courses,
// settings, courses 0, 7, 13 and 29 in play, paused and results), at four
// window sizes, for comparing the renderer's output pixel for pixel before
// and after a change to it. Skipped unless WOLDRUN_SCREEN_SHOTS names a
// folder; scripts/screen_identity.sh runs it and compares two such folders.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "game/app/app.h"
#include "game/courses/course_start.h"
#include "game/world/world_step.h"
#include "gfx/frame/frame_submit.h"
#include "gfx/device/gfx_state.h"
#include "guest_runtime/state_globals.h"
#include "host/guest_api/entry_table.h"
#include "host/runtime.h"
#include "tests/world/herding_script.h"

namespace {

// The render entry's frame, submitted with a screenshot of it requested.
// It is drawn twice before, as a screen that holds still is: the picture
// then shows whatever the renderer keeps from one frame to the next.
void shoot(const EntryTable& entries, const std::string& path) {
    GfxState* const g = gfx_state();
    for (int32_t held = 0; held < 2; ++held) {
        entries.render();
        gfx_submit_frame(gfx_cmd_i32, gfx_cmd_f32, gfx_cmd_u8);
    }
    entries.render();
    snprintf(g->screenshot.path, sizeof g->screenshot.path, "%s", path.c_str());
    g->screenshot.frame = static_cast<int32_t>(g->presented_frames + 1);
    g->screenshot.taken = 0;
    g->screenshot.exit_after = 0;
    gfx_submit_frame(gfx_cmd_i32, gfx_cmd_f32, gfx_cmd_u8);
    EXPECT_EQ(g->screenshot.taken, 1) << path;
}

void play(int32_t course) {
    start_level(course);
    HerdingScript script;
    script.bark_every = 90;
    for (int32_t t = 0; t < 600; ++t) {
        herding_input(script);
        world_step();
    }
}

TEST(EveryScreenShots, AtFourWindowSizes) {
    const char* const dir = getenv("WOLDRUN_SCREEN_SHOTS");
    if (dir == nullptr || dir[0] == '\0') GTEST_SKIP() << "set WOLDRUN_SCREEN_SHOTS to a folder for the pictures";
    // 1600 x 900 is the 1600 x 720 view letterboxed one unit to a pixel.
    const int32_t sizes[][2] = {{1600, 720}, {1280, 720}, {1920, 1080}, {1600, 900}};
    for (const auto& size : sizes) {
        const std::string prefix =
            std::string(dir) + "/" + std::to_string(size[0]) + "x" + std::to_string(size[1]) + "-";
        state_globals_reset();
        const EntryTable entries = guest_entry_table();
        RuntimeConfig config{};
        config.width = size[0];
        config.height = size[1];
        config.title = "Woldrun";
        ASSERT_EQ(mobile_runtime_init(&config, &entries), HOST_CONTINUE);
        // The host's frames act on the presentation the game asked for.
        ASSERT_EQ(mobile_runtime_frame(), HOST_CONTINUE);
        shoot(entries, prefix + "loading.bmp");
        for (int32_t f = 0; f < 600 && app_ui_screen == UiScreen::loading; ++f) {
            ASSERT_EQ(mobile_runtime_frame(), HOST_CONTINUE);
        }
        ASSERT_EQ(app_ui_screen, UiScreen::menu);
        shoot(entries, prefix + "menu.bmp");
        app_ui_screen = UiScreen::courses;
        shoot(entries, prefix + "courses.bmp");
        app_ui_screen = UiScreen::settings;
        shoot(entries, prefix + "settings.bmp");
        for (const int32_t course : {0, 7, 13, 29}) {
            play(course);
            char name[32];
            snprintf(name, sizeof name, "playing-%02d.bmp", course);
            shoot(entries, prefix + name);
        }
        app_ui_screen = UiScreen::paused;
        shoot(entries, prefix + "paused.bmp");
        app_ui_screen = UiScreen::results;
        shoot(entries, prefix + "results.bmp");
        mobile_runtime_shutdown();
    }
}

}  // namespace
