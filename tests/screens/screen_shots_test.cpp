// Pictures of every screen with the game's own art, for looking at by eye:
// the menu, the course screen, four courses in play (with the HUD), the
// pause overlay and the results. Skipped unless WOLDRUN_SCREEN_SHOTS names a
// folder; scripts/screen_shots.sh runs it under a virtual display. The game
// starts as it does in the executable (its main loads the fonts, the
// loading stages load the sprites from the build's asset root); the screens
// are then set directly, so no picture depends on how well a scripted dog
// herds.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "game/courses/course_start.h"
#include "game/screens/asset_loading.h"
#include "game/world/world_model.h"
#include "game/world/world_step.h"
#include "gfx/frame/frame_submit.h"
#include "gfx/device/gfx_state.h"
#include "guest_runtime/state_globals.h"
#include "host/guest_api/entry_table.h"
#include "host/runtime.h"

namespace {

void shoot(const EntryTable& entries, const std::string& path) {
    ASSERT_EQ(entries.render(), 0);
    GfxState* const g = gfx_state();
    snprintf(g->screenshot.path, sizeof g->screenshot.path, "%s", path.c_str());
    g->screenshot.frame = static_cast<int32_t>(g->presented_frames + 1);
    g->screenshot.taken = 0;
    g->screenshot.exit_after = 0;
    gfx_submit_frame(gfx_cmd_i32, gfx_cmd_f32, gfx_cmd_u8);
    EXPECT_EQ(g->screenshot.taken, 1) << path;
}

// Plays a course for a while: the dog circles behind the flock towards its
// first goal, so the sheep walk and the dog runs when the picture is taken.
void play(int32_t course, int32_t ticks) {
    start_level(course);
    app_world_dog_target_active = 1;
    for (int32_t t = 0; t < ticks; ++t) {
        float sx = 0, sy = 0;
        int32_t n = 0;
        for (int32_t i = 0; i < app_world_active_count; ++i) {
            if (app_world_sheep_settled[i] != 0) continue;
            sx += app_world_sheep_x[i];
            sy += app_world_sheep_y[i];
            ++n;
        }
        if (n == 0) break;
        sx /= static_cast<float>(n);
        sy /= static_cast<float>(n);
        const float gx = app_world_goals_x[0] + app_world_goals_w[0] * 0.5f;
        const float gy = app_world_goals_y[0] + app_world_goals_h[0] * 0.5f;
        // A point behind the flock, seen from the goal, swinging a little.
        const float dx = sx - gx, dy = sy - gy;
        const float swing = static_cast<float>((t / 40) % 3 - 1) * 60.0f;
        app_world_dog_target_x = sx + (dx >= 0 ? 130.0f : -130.0f) + (dy >= 0 ? swing : -swing);
        app_world_dog_target_y = sy + (dy >= 0 ? 90.0f : -90.0f) * 0.6f + swing;
        world_step();
    }
}

TEST(ScreenShots, EveryScreenWithTheArt) {
    const char* const dir = getenv("WOLDRUN_SCREEN_SHOTS");
    if (dir == nullptr || dir[0] == '\0') GTEST_SKIP() << "set WOLDRUN_SCREEN_SHOTS to a folder for the pictures";
    const std::string out(dir);

    // The build's asset root, as the executable finds it beside itself.
    setenv("KAVRIN_ASSET_ROOT", WOLDRUN_BINARY_DIR "/app", 1);
    state_globals_reset();
    const EntryTable entries = guest_entry_table();
    RuntimeConfig config{};
    config.width = 1600;
    config.height = 720;
    config.title = "Woldrun";
    ASSERT_EQ(mobile_runtime_init(&config, &entries), HOST_CONTINUE);

    // The loading stages, one sprite each, on a ready display.
    runtime_frame_display_screen_width_px = 1600;
    runtime_frame_display_screen_height_px = 720;
    for (int32_t s = 0; s < kAssetStageCount; ++s) {
        advance_asset_loading();
        if (s == 2) shoot(entries, out + "/loading.png");
    }
    for (int32_t s = 0; s < kAssetStageCount; ++s) {
        const AssetStage a = asset_stage_entry(s);
        char key[160];
        snprintf(key, sizeof key, "%s", a.record);
        EXPECT_TRUE(resource_has_sprite(name_key(key))) << a.path << " did not load";
    }

    app_ui_screen = UiScreen::menu;
    shoot(entries, out + "/menu.png");

    // A player well on: 29 courses done, the last one new.
    for (int32_t i = 0; i < 29; ++i) {
        app_progress_stars[i] = 1 + i % 3;
        app_progress_best[i] = 1800 + 60 * i;
    }
    app_progress_unlocked = 30;
    app_progress_selected = 7;
    app_ui_screen = UiScreen::courses;
    shoot(entries, out + "/courses.png");

    const struct {
        int32_t course;
        int32_t ticks;
    } courses[] = {{0, 200}, {7, 320}, {13, 320}, {29, 360}};
    for (const auto& c : courses) {
        play(c.course, c.ticks);
        app_ui_screen = UiScreen::playing;
        // The tutorial toast shows on the first course.
        app_ui_tutorial = c.course == 0 ? 1 : 0;
        app_ui_toast = c.course == 0 ? 120 : 0;
        char name[64];
        snprintf(name, sizeof name, "/course%02d.png", c.course);
        shoot(entries, out + name);
        printf("course %d: tiles %d, objects %d of %d, sheep %d\n", c.course, app_render_terrain_tiles_drawn,
               app_render_world_objects_drawn, app_render_world_objects_considered, app_render_sheep_drawn);
    }

    play(7, 240);
    app_ui_screen = UiScreen::paused;
    shoot(entries, out + "/paused.png");

    play(13, 300);
    app_world_awarded_stars = 2;
    app_world_delivered = app_world_active_count;
    app_ui_screen = UiScreen::results;
    shoot(entries, out + "/results.png");

    mobile_runtime_shutdown();
}

}  // namespace
