// The screen machine on its own: key transitions, the presses of each
// screen, the course grid, choosing a course, and the pointer's hold on the
// dog.
#include "game/screens/screen_machine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "game/courses/course_start.h"
#include "game/courses/course_table.h"
#include "game/saving/progress.h"
#include "game/saving/save_slots.h"
#include "game/screens/input.h"
#include "game/ui/screen_layout.h"
#include "game/world/world_model.h"
#include "screens_test_support.h"

namespace {

using namespace screens_test;

class ScreenMachineTest : public ScreensTest {
protected:
    void SetUp() override {
        ScreensTest::SetUp();
        init_course_table();
        reset_progress();
    }
    static void keys(bool escape, bool ret, bool space, bool r) {
        app_input_escape_edge = escape, app_input_return_edge = ret;
        app_input_space_edge = space, app_input_r_edge = r;
    }
    static void press_at(float x, float y) {
        app_input_x = x, app_input_y = y;
        app_input_down = 1, app_input_went_down = 1, app_input_went_up = 0;
    }
    // A valid record with courses 0 and 1 starred and three open.
    static void three_open(int32_t generation) {
        app_progress_stars[0] = 2, app_progress_best[0] = 900;
        app_progress_stars[1] = 1, app_progress_best[1] = 1500;
        app_progress_unlocked = 3;
        app_progress_selected = 2;
        app_progress_generation = generation;
    }
};

TEST_F(ScreenMachineTest, KeyTransitions) {
    struct Case {
        int32_t screen, level;
        bool escape, ret, space, r;
        int32_t screen_after, level_after;  // level_after -1: no course started
    };
    const Case cases[] = {
        {UiScreen::courses, 0, true, false, false, false, UiScreen::menu, -1},
        {UiScreen::settings, 0, true, false, false, false, UiScreen::menu, -1},
        {UiScreen::playing, 4, true, false, false, false, UiScreen::paused, -1},
        {UiScreen::paused, 4, true, false, false, false, UiScreen::playing, -1},
        {UiScreen::menu, 0, true, false, false, false, UiScreen::menu, -1},
        {UiScreen::results, 4, true, false, false, false, UiScreen::results, -1},
        {UiScreen::loading, 0, true, true, true, true, UiScreen::loading, -1},
        {UiScreen::menu, 9, false, true, false, false, UiScreen::playing, 0},
        {UiScreen::courses, 0, false, true, false, false, UiScreen::courses, -1},
        {UiScreen::results, 3, false, false, true, false, UiScreen::playing, 4},
        {UiScreen::results, 29, false, false, true, false, UiScreen::playing, 29},
        {UiScreen::playing, 3, false, false, true, false, UiScreen::playing, -1},
        {UiScreen::playing, 7, false, false, false, true, UiScreen::playing, 7},
        {UiScreen::paused, 7, false, false, false, true, UiScreen::playing, 7},
        {UiScreen::results, 7, false, false, false, true, UiScreen::results, -1},
        {UiScreen::menu, 7, false, false, false, true, UiScreen::menu, -1},
        // Each key sees the screen the one before it left: Escape pauses,
        // then R restarts from the pause; Escape to the menu, then Return.
        {UiScreen::playing, 5, true, false, false, true, UiScreen::playing, 5},
        {UiScreen::courses, 5, true, true, false, false, UiScreen::playing, 0},
    };
    for (const Case& c : cases) {
        start_level(c.level);
        app_world_tick = 77;  // a course start resets it
        app_ui_screen = c.screen;
        keys(c.escape, c.ret, c.space, c.r);
        apply_key_transitions();
        EXPECT_EQ(app_ui_screen, c.screen_after) << c.screen << " level " << c.level;
        if (c.level_after >= 0) {
            EXPECT_EQ(app_world_level_index, c.level_after) << c.screen;
            EXPECT_EQ(app_world_tick, 0) << c.screen;
        } else {
            EXPECT_EQ(app_world_tick, 77) << c.screen;
        }
    }
}

TEST_F(ScreenMachineTest, CourseTileUnderAPoint) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        float x, y;
        int32_t course;
    };
    const Case cases[] = {
        {304.0f, 118.0f, 0},
        {214.0f, 78.0f, 0},     // corners are inside
        {394.0f, 158.0f, 0},
        {394.5f, 118.0f, -1},   // the gap between two tiles
        {419.0f, 78.0f, 1},
        {214.0f + 205.0f * 5.0f + 179.0f, 78.0f + 94.0f * 4.0f + 79.0f, 29},
        {1000.0f, 300.0f, 15},
        {100.0f, 118.0f, -1},   // left of the grid, where the column truncates to 0
        {304.0f, 40.0f, -1},    // above it
        {1444.0f, 118.0f, -1},  // right of it
        {1600.0f, 118.0f, -1},
        {304.0f, 540.0f, -1},   // below it
        {304.0f, 700.0f, -1},
        {nan, 118.0f, -1},
        {304.0f, nan, -1},
        {inf, 118.0f, -1},
        {-inf, 118.0f, -1},
        {1e30f, 1e30f, -1},
        {-1e30f, 118.0f, -1},
        {304.0f, -3e38f, -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(course_tile_at(c.x, c.y), c.course) << c.x << ", " << c.y;
    }
}

TEST_F(ScreenMachineTest, PressesOnEachScreen) {
    three_open(4);
    struct Case {
        int32_t screen;
        float x, y;
        int32_t screen_after;
        int32_t level_after;  // -1: no course started
        bool blocked;
    };
    const Case cases[] = {
        {UiScreen::menu, 498.0f, 432.0f, UiScreen::playing, 0, true},     // PLAY
        {UiScreen::menu, 263.0f, 484.0f, UiScreen::courses, -1, true},    // COURSES, corner
        {UiScreen::menu, 573.0f, 564.0f, UiScreen::settings, -1, true},   // SETTINGS, corner
        {UiScreen::menu, 658.0f, 524.0f, UiScreen::playing, 2, true},     // CONTINUE: the newest
        {UiScreen::menu, 100.0f, 100.0f, UiScreen::menu, -1, false},
        {UiScreen::courses, 800.0f, 600.0f, UiScreen::menu, -1, true},    // BACK
        {UiScreen::courses, 509.0f, 118.0f, UiScreen::playing, 1, true},  // tile 2
        {UiScreen::courses, 714.0f, 118.0f, UiScreen::playing, 2, true},  // tile 3, the newest
        {UiScreen::courses, 919.0f, 118.0f, UiScreen::courses, -1, false},  // tile 4 is locked
        {UiScreen::courses, 1500.0f, 118.0f, UiScreen::courses, -1, false},
        {UiScreen::settings, 498.0f, 420.0f, UiScreen::menu, -1, true},   // BACK
        {UiScreen::paused, 675.0f, 386.0f, UiScreen::playing, -1, true},  // RESUME
        {UiScreen::paused, 925.0f, 386.0f, UiScreen::playing, 6, true},   // RESTART
        {UiScreen::paused, 100.0f, 100.0f, UiScreen::paused, -1, false},
        {UiScreen::results, 5.0f, 5.0f, UiScreen::playing, 7, true},      // anywhere
        {UiScreen::playing, 1500.0f, 40.0f, UiScreen::paused, -1, true},  // PAUSE
    };
    for (const Case& c : cases) {
        start_level(6);
        app_world_tick = 77;
        app_ui_screen = c.screen;
        app_ui_pointer_blocked = 0;
        press_at(c.x, c.y);
        handle_pointer_input();
        EXPECT_EQ(app_ui_screen, c.screen_after) << c.screen << " at " << c.x << ", " << c.y;
        EXPECT_EQ(app_ui_pointer_blocked, c.blocked ? 1 : 0) << c.screen << " at " << c.x;
        if (c.level_after >= 0) {
            EXPECT_EQ(app_world_level_index, c.level_after) << c.screen << " at " << c.x;
            EXPECT_EQ(app_world_tick, 0);
        } else {
            EXPECT_EQ(app_world_tick, 77) << c.screen << " at " << c.x;
        }
    }
    // A held pointer that was not pressed this tick presses nothing.
    app_ui_screen = UiScreen::menu;
    press_at(498.0f, 432.0f);
    app_input_went_down = 0;
    handle_pointer_input();
    EXPECT_EQ(app_ui_screen, UiScreen::menu);
}

TEST_F(ScreenMachineTest, ChoosingACourseStoresTheSelection) {
    three_open(4);
    EXPECT_FALSE(choose_course(3));  // not open yet
    EXPECT_FALSE(choose_course(-1));
    EXPECT_FALSE(choose_course(30));
    EXPECT_EQ(app_progress_generation, 4);
    EXPECT_FALSE(prefs_.exists("progress-a.ascii"));
    EXPECT_FALSE(prefs_.exists("progress-b.ascii"));

    // The same course again: played, nothing saved.
    EXPECT_TRUE(choose_course(2));
    EXPECT_EQ(app_ui_screen, UiScreen::playing);
    EXPECT_EQ(app_world_level_index, 2);
    EXPECT_EQ(app_progress_generation, 4);

    // Another course: the next generation, saved into its slot.
    EXPECT_TRUE(choose_course(0));
    EXPECT_EQ(app_world_level_index, 0);
    EXPECT_EQ(app_progress_selected, 0);
    EXPECT_EQ(app_progress_generation, 5);
    EXPECT_TRUE(prefs_.exists("progress-a.ascii"));
    EXPECT_EQ(prefs_.read("progress-a.ascii").size(), 133u);
    reset_progress();
    ASSERT_TRUE(load_progress());
    EXPECT_EQ(app_progress_selected, 0);
    EXPECT_EQ(app_progress_generation, 5);
    EXPECT_EQ(app_progress_stars[1], 1);

    // At the generation cap the selection changes in memory only.
    three_open(kProgressMaxGeneration);
    EXPECT_TRUE(choose_course(1));
    EXPECT_EQ(app_progress_selected, 1);
    EXPECT_EQ(app_progress_generation, kProgressMaxGeneration);
    reset_progress();
    ASSERT_TRUE(load_progress());
    EXPECT_EQ(app_progress_generation, 5);
}

TEST_F(ScreenMachineTest, PointerSteersTheDogOnlyWhenNotBlocked) {
    start_level(0);
    const float target_x = app_world_dog_target_x;

    // The press that started the course is held: nothing moves, and the
    // block lifts only once the pointer is up.
    app_ui_pointer_blocked = 1;
    press_at(700.0f, 500.0f);
    app_input_went_down = 0;
    handle_pointer_input();
    EXPECT_EQ(app_ui_pointer_blocked, 1);
    EXPECT_EQ(app_world_dog_target_active, 0);
    app_input_down = 0, app_input_went_up = 1;
    handle_pointer_input();
    EXPECT_EQ(app_ui_pointer_blocked, 0);
    EXPECT_EQ(bits(app_world_dog_target_x), bits(target_x));
    EXPECT_EQ(app_world_dog_target_active, 0);

    // Then every held, pressed or released tick sets the target, clamped
    // into the field.
    struct Case {
        float x, y;
        bool down, went_down, went_up;
        float tx, ty;
    };
    const float max_x = dog_target_max_x();
    const float max_y = dog_max_y();
    const Case cases[] = {
        {700.0f, 500.0f, true, false, false, 700.0f, 500.0f},
        {5.0f, 5.0f, true, true, false, 32.0f, 122.0f},
        {1599.0f, 719.0f, false, false, true, max_x, max_y},
        {300.0f, 300.0f, false, false, false, max_x, max_y},  // no pointer activity: unchanged
    };
    for (const Case& c : cases) {
        app_input_x = c.x, app_input_y = c.y;
        app_input_down = c.down, app_input_went_down = c.went_down, app_input_went_up = c.went_up;
        handle_pointer_input();
        EXPECT_EQ(bits(app_world_dog_target_x), bits(c.tx)) << c.x;
        EXPECT_EQ(bits(app_world_dog_target_y), bits(c.ty)) << c.y;
        EXPECT_EQ(app_world_dog_target_active, 1);
    }

    // BARK is a button only where barking is allowed; elsewhere its press
    // steers the dog.
    app_world_bark_ok = 0;
    press_at(60.0f, 660.0f);
    handle_pointer_input();
    EXPECT_EQ(app_ui_pointer_blocked, 0);
    EXPECT_EQ(bits(app_world_dog_target_x), bits(60.0f));
    EXPECT_EQ(app_world_dog_bark_ticks, 0);
    app_world_bark_ok = 1;
    handle_pointer_input();
    EXPECT_EQ(app_ui_pointer_blocked, 1);
    EXPECT_GT(app_world_dog_bark_ticks, 0);
}

TEST_F(ScreenMachineTest, EscapeAndAPressInOneTickPressThePauseScreen) {
    ASSERT_EQ(main_entry(), 0);
    finish_loading();
    tap(kScancodeReturn);
    ASSERT_EQ(app_ui_screen, UiScreen::playing);
    HostFrameScript s;
    s.keys = {kScancodeEscape};
    s.x = 675.0f, s.y = 386.0f, s.down = true, s.went_down = true;  // RESUME
    frame(s);
    EXPECT_EQ(app_ui_screen, UiScreen::playing);
    EXPECT_EQ(app_ui_pointer_blocked, 1);
}

TEST_F(ScreenMachineTest, ReturnTakesTheHeldPointerAtOncePlayDoesNot) {
    ASSERT_EQ(main_entry(), 0);
    finish_loading();
    // PLAY pressed and held: the dog waits for the release.
    HostFrameScript s;
    s.x = 498.0f, s.y = 432.0f, s.down = true, s.went_down = true;
    frame(s);
    ASSERT_EQ(app_ui_screen, UiScreen::playing);
    s.went_down = false;
    frame(s);
    EXPECT_EQ(app_world_dog_target_active, 0);

    // Return with the pointer held: steered in the same tick.
    relaunch_to_menu();
    s.went_down = false;
    s.keys = {kScancodeReturn};
    frame(s);
    ASSERT_EQ(app_ui_screen, UiScreen::playing);
    EXPECT_EQ(app_world_dog_target_active, 1);
    EXPECT_EQ(bits(app_world_dog_target_x), bits(app_world_camera_x + 498.0f));
}

}  // namespace
