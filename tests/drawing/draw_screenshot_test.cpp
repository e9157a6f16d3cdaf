// Pictures of courses in play, for looking at the world drawing by eye.
// Skipped unless WOLDRUN_DRAW_SHOTS names a folder; scripts/screen_shots.sh
// (its "courses" set) runs it under a virtual display. Each picture is the
// world layers of one course after a scripted stretch of play, drawn by the
// host's renderer and read back as a PNG.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "game/courses/course_start.h"
#include "game/courses/course_table.h"
#include "game/drawing/draw_flock.h"
#include "game/drawing/draw_world.h"
#include "game/ui/screen_art.h"
#include "game/world/dog.h"
#include "game/world/world_step.h"
#include "gfx/device/gfx_state.h"
#include "gfx/frame/frame_submit.h"
#include "guest_runtime/state_globals.h"
#include "guest_runtime/writer/command_writer.h"
#include "host/guest_api/entry_table.h"
#include "host/runtime.h"

namespace {

struct Waypoint {
    int32_t until_tick;  // the dog runs to (x, y) up to this tick
    float x, y;
};

struct Shot {
    const char* file;
    int32_t course;
    int32_t ticks;
    bool bark_at_end;
    Waypoint route[4];
};

void draw_world_layers() {
    gfx_frame_begin();
    draw_world();
    draw_sheep();
    draw_temper_markers();
    draw_dog();
    draw_goals();
    draw_offscreen_guides();
    draw_bark_button();
    draw_frame_border();
    gfx_frame_end(0);
}

TEST(DrawScreenshot, CoursesMidPlay) {
    const char* const dir = getenv("WOLDRUN_DRAW_SHOTS");
    if (dir == nullptr || dir[0] == '\0') GTEST_SKIP() << "set WOLDRUN_DRAW_SHOTS to a folder for the pictures";

    const Shot shots[] = {
        // Water on both sides of the gap, the flock pushed towards it.
        {"course07-water.png", 6, 420, false, {{200, 90, 400}, {420, 420, 420}}},
        // The cart crossing the gap between the two pens.
        {"course13-cart.png", 12, 360, false, {{360, 90, 420}}},
        // The dog holding plate 0, so gate 0 stands open; gate 1 stays shut.
        {"course10-gate-plate.png", 9, 360, false, {{360, 792, 792}}},
        // Three goals, tag colours, tempers, the cart and the surface; a bark.
        {"course30-goals.png", 29, 420, true, {{240, 1300, 260}, {420, 700, 300}}},
    };

    state_globals_reset();
    const EntryTable entries = guest_entry_table();
    RuntimeConfig config{};
    config.width = 1600;
    config.height = 720;
    config.title = "Woldrun";
    ASSERT_EQ(mobile_runtime_init(&config, &entries), HOST_CONTINUE);
    // The course table is filled by the game's main; fill it here too, so the
    // pictures do not depend on what main does.
    init_course_table();
    for (const Shot& shot : shots) {
        start_level(shot.course);
        app_world_dog_target_active = 1;
        for (int32_t t = 0; t < shot.ticks; ++t) {
            const Waypoint* w = &shot.route[0];
            for (const Waypoint& p : shot.route) {
                if (p.until_tick > t) {
                    w = &p;
                    break;
                }
            }
            app_world_dog_target_x = w->x;
            app_world_dog_target_y = w->y;
            world_step();
        }
        if (shot.bark_at_end) {
            bark();
            for (int32_t t = 0; t < 16; ++t) world_step();
        }
        draw_world_layers();
        GfxState* const g = gfx_state();
        const std::string path = std::string(dir) + "/" + shot.file;
        snprintf(g->screenshot.path, sizeof g->screenshot.path, "%s", path.c_str());
        g->screenshot.frame = static_cast<int32_t>(g->presented_frames + 1);
        g->screenshot.taken = 0;
        g->screenshot.exit_after = 0;
        gfx_submit_frame(gfx_cmd_i32, gfx_cmd_f32, gfx_cmd_u8);
        EXPECT_EQ(g->screenshot.taken, 1) << path;
        EXPECT_EQ(gfx_cmd_i32[2] & 2, 2);
        printf("camera %.1f %.1f world %.0f %.0f dog %.1f %.1f\n", app_world_camera_x, app_world_camera_y, app_world_world_width, app_world_world_height, app_world_dog_x, app_world_dog_y);
        printf("%s: tiles %d, objects %d of %d, sheep %d, guides %d+%d\n", shot.file, app_render_terrain_tiles_drawn,
               app_render_world_objects_drawn, app_render_world_objects_considered, app_render_sheep_drawn,
               app_render_goal_guides_drawn, app_render_flock_guides_drawn);
    }
    mobile_runtime_shutdown();
}

}  // namespace
