// The game played through its entries with scripted host frames: loading,
// the menu, the course screen, a course played, paused, resumed, restarted
// and finished, the results and the next course; the settings toggle; and
// what a second start of the game finds in the preference folder.
#include <gtest/gtest.h>

#include "game/saving/progress.h"
#include "game/screens/input.h"
#include "game/world/world_model.h"
#include "screens_test_support.h"

namespace {

using namespace screens_test;

class ScreenFlowTest : public ScreensTest {
protected:
    // Every sheep of the course settled, one tick short of completion.
    static void settle_the_flock() {
        for (int32_t i = 0; i < app_world_active_count; ++i) app_world_sheep_settled[i] = 1;
        app_world_settled_ticks = 119;
    }
};

TEST_F(ScreenFlowTest, MenuCoursesPlayPauseRestartFinishAndNextCourse) {
    ASSERT_EQ(main_entry(), 0);
    EXPECT_EQ(app_ui_screen, UiScreen::loading);
    EXPECT_EQ(app_resources_initialized, 1);
    // Only the second request counts: a 1600 by 720 logical presentation.
    EXPECT_EQ(host_req_seq, 2);
    EXPECT_EQ(host_req_flags, 4);
    EXPECT_EQ(host_req_window_w_px, 1600);
    EXPECT_EQ(host_req_window_h_px, 720);

    // Loading: one stage per tick, the menu on the 21st.
    HostFrameScript idle;
    idle.pointer_count = 0;
    for (int32_t t = 1; t <= 20; ++t) {
        ASSERT_EQ(frame(idle), 0);
        EXPECT_EQ(app_ui_screen, UiScreen::loading) << t;
        EXPECT_EQ(app_render_asset_stage, t);
    }
    frame(idle);
    EXPECT_EQ(app_ui_screen, UiScreen::menu);
    EXPECT_EQ(app_render_asset_stage, 21);
    EXPECT_EQ(app_render_frame, 21);

    click(338.0f, 524.0f);  // COURSES
    EXPECT_EQ(app_ui_screen, UiScreen::courses);

    // Course 1's tile: the course starts in the press's tick and takes its
    // first step there, but the press does not steer the dog.
    HostFrameScript s;
    s.x = 304.0f, s.y = 118.0f, s.down = true, s.went_down = true;
    frame(s);
    EXPECT_EQ(app_ui_screen, UiScreen::playing);
    EXPECT_EQ(app_world_level_index, 0);
    EXPECT_EQ(app_world_tick, 1);
    EXPECT_EQ(app_ui_pointer_blocked, 1);
    EXPECT_EQ(app_progress_selected, 0);
    EXPECT_EQ(app_progress_generation, 0);  // the selection did not change: nothing saved
    EXPECT_EQ(app_render_last_tick, 1);
    s.down = false, s.went_down = false, s.went_up = true;
    frame(s);
    EXPECT_EQ(app_ui_pointer_blocked, 0);
    EXPECT_EQ(app_world_dog_target_active, 0);

    // Holding the pointer on the field pulls the dog towards it.
    const float start_x = app_world_dog_x;
    const float start_y = app_world_dog_y;
    HostFrameScript hold;
    hold.x = start_x - app_world_camera_x + 300.0f;
    hold.y = 600.0f;
    hold.down = true, hold.went_down = true;
    frame(hold);
    hold.went_down = false;
    for (int32_t i = 0; i < 60; ++i) frame(hold);
    EXPECT_EQ(app_world_dog_target_active, 1);
    EXPECT_EQ(bits(app_world_dog_target_x), bits(start_x + 300.0f));
    EXPECT_GT(app_world_dog_x, start_x + 50.0f);
    EXPECT_GT(app_world_dog_y, start_y);
    EXPECT_EQ(app_world_tick, 63);

    // Pause freezes the world; Escape again resumes it.
    tap(kScancodeEscape);
    EXPECT_EQ(app_ui_screen, UiScreen::paused);
    EXPECT_EQ(app_world_tick, 63);
    tap(kScancodeEscape);
    EXPECT_EQ(app_ui_screen, UiScreen::playing);
    EXPECT_EQ(app_world_tick, 65);  // both frames of the tap played

    // R restarts the course: a fresh world that steps once in that tick.
    tap(kScancodeR);
    EXPECT_EQ(app_ui_screen, UiScreen::playing);
    EXPECT_EQ(app_world_level_index, 0);
    EXPECT_EQ(app_world_tick, 2);
    EXPECT_EQ(app_world_dog_target_active, 0);

    // Finish: the flock settled for its 120th tick completes the course.
    settle_the_flock();
    frame(idle);
    ASSERT_EQ(app_ui_screen, UiScreen::results);
    const int32_t finish_tick = app_world_tick;
    EXPECT_GE(app_world_awarded_stars, 1);
    EXPECT_LE(app_world_awarded_stars, 3);
    EXPECT_EQ(app_progress_unlocked, 2);
    EXPECT_EQ(app_progress_selected, 1);
    EXPECT_EQ(app_progress_generation, 1);
    EXPECT_EQ(app_progress_stars[0], app_world_awarded_stars);
    EXPECT_EQ(app_progress_best[0], finish_tick);
    frame(idle);
    EXPECT_EQ(app_world_tick, finish_tick);  // the results freeze the world

    // Any press on the results starts the next course.
    s = HostFrameScript{};
    s.x = 100.0f, s.y = 650.0f, s.down = true, s.went_down = true;
    frame(s);
    EXPECT_EQ(app_ui_screen, UiScreen::playing);
    EXPECT_EQ(app_world_level_index, 1);
    EXPECT_EQ(app_world_tick, 1);
    EXPECT_EQ(app_ui_pointer_blocked, 1);

    // A second start finds the finished course and opens on the course screen.
    relaunch();
    EXPECT_EQ(app_progress_unlocked, 2);
    EXPECT_EQ(app_progress_selected, 1);
    EXPECT_EQ(app_progress_generation, 1);
    EXPECT_EQ(app_progress_best[0], finish_tick);
    finish_loading();
    EXPECT_EQ(app_ui_screen, UiScreen::courses);

    // Course 2 is open now; course 3 is not.
    click(214.0f + 205.0f * 2.0f + 90.0f, 118.0f);
    EXPECT_EQ(app_ui_screen, UiScreen::courses);
    click(214.0f + 205.0f + 90.0f, 118.0f);
    EXPECT_EQ(app_ui_screen, UiScreen::playing);
    EXPECT_EQ(app_world_level_index, 1);
}

TEST_F(ScreenFlowTest, GuidanceToggleIsSavedAndReadAtTheNextStart) {
    ASSERT_EQ(main_entry(), 0);
    EXPECT_EQ(app_ui_guidance, 1);  // on by default
    finish_loading();
    ASSERT_EQ(app_ui_screen, UiScreen::menu);

    click(498.0f, 524.0f);  // SETTINGS
    ASSERT_EQ(app_ui_screen, UiScreen::settings);
    click(498.0f, 328.0f);  // GUIDANCE
    EXPECT_EQ(app_ui_guidance, 0);
    EXPECT_EQ(app_ui_screen, UiScreen::settings);
    click(498.0f, 420.0f);  // BACK
    EXPECT_EQ(app_ui_screen, UiScreen::menu);

    relaunch();
    EXPECT_EQ(app_ui_guidance, 0);
    finish_loading();
    click(498.0f, 524.0f);
    click(498.0f, 328.0f);
    EXPECT_EQ(app_ui_guidance, 1);
    tap(kScancodeEscape);
    EXPECT_EQ(app_ui_screen, UiScreen::menu);
    relaunch();
    EXPECT_EQ(app_ui_guidance, 1);

    // With guidance off, the first course starts without its tutorial.
    finish_loading();
    click(498.0f, 524.0f);
    click(498.0f, 328.0f);
    tap(kScancodeEscape);
    tap(kScancodeReturn);
    EXPECT_EQ(app_ui_screen, UiScreen::playing);
    EXPECT_EQ(app_ui_tutorial, 0);
}

TEST_F(ScreenFlowTest, QuitRequestEndsTheTickBeforeAnythingElse) {
    ASSERT_EQ(main_entry(), 0);
    finish_loading();
    tap(kScancodeReturn);
    ASSERT_EQ(app_ui_screen, UiScreen::playing);
    const int32_t tick = app_world_tick;

    HostFrameScript q;
    q.quit = true;
    q.keys = {kScancodeEscape, kScancodeR};
    q.down = true, q.went_down = true, q.x = 1500.0f, q.y = 40.0f;  // on PAUSE
    q.write();
    EXPECT_EQ(entries_.tick(), 1);
    EXPECT_EQ(app_ui_screen, UiScreen::playing);
    EXPECT_EQ(app_world_tick, tick);
    EXPECT_EQ(app_input_escape_prev, 0);
    EXPECT_EQ(app_input_went_down, 0);
    EXPECT_EQ(app_ui_pointer_blocked, 0);
}

TEST_F(ScreenFlowTest, RenderCountsFramesAndRemembersTheTickOnEveryScreen) {
    ASSERT_EQ(main_entry(), 0);
    HostFrameScript idle;
    idle.pointer_count = 0;
    frame(idle);
    EXPECT_EQ(app_render_frame, 1);
    EXPECT_EQ(app_render_last_tick, 0);
    finish_loading();
    tap(kScancodeReturn);
    for (int32_t i = 0; i < 3; ++i) frame(idle);
    // A render without a tick still counts.
    EXPECT_EQ(entries_.render(), 0);
    EXPECT_EQ(app_render_frame, 1 + 21 + 2 + 3 + 1);
    EXPECT_EQ(app_render_last_tick, app_world_tick);
    EXPECT_EQ(app_world_tick, 5);
}

}  // namespace
