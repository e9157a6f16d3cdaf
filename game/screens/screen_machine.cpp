/*
 * Moves the game between its screens in response to key edges and pointer presses, and steers the
 * dog while playing. Keys are applied by apply_key_transitions, which update_input calls once the
 * input record is filled; handle_pointer_input passes the pointer to the handler of the current
 * screen. Both act on the shared app state, chiefly app_ui_screen. A press that does something
 * also sets a pointer block, which handle_playing honours and clears, so that the same press does
 * not steer the dog.
 */
#include "game/screens/screen_machine.h"

#include "game/courses/course_start.h"
#include "game/saving/pref_keys.h"
#include "game/saving/progress.h"
#include "game/saving/save_slots.h"
#include "game/ui/screen_layout.h"
#include "game/world/camera.h"
#include "game/world/dog.h"
#include "game/world/world_model.h"
#include "guest_runtime/maths.h"
#include "guest_runtime/state_globals.h"
#include "host/guest_api/services_api.h"

namespace {

// Tests the press edge and not the held state, so holding the pointer down does not trigger a
// button again each tick.
bool pressed_in(const ScreenRect& r) {
    return app_input_went_down != 0 && point_in_rect(app_input_x, app_input_y, r.x, r.y, r.w, r.h);
}

void block_pointer() {
    app_ui_pointer_blocked = 1;
}

// The course after the current one; start_level clamps it, so the last
// course follows itself. Wrapping keeps a restored out-of-range index
// defined.
int32_t next_course_index() {
    return wrap_add_i32(app_world_level_index, 1);
}

void handle_menu() {
    if (pressed_in(kMenuPlay)) {
        start_level(0);
        block_pointer();
    } else if (pressed_in(kMenuCourses)) {
        app_ui_screen = UiScreen::courses;
        block_pointer();
    } else if (pressed_in(kMenuSettings)) {
        app_ui_screen = UiScreen::settings;
        block_pointer();
    } else if (pressed_in(kMenuContinue)) {
        choose_course(continue_course_index());
        block_pointer();
    }
}

void handle_courses() {
    if (pressed_in(kCoursesBack)) {
        app_ui_screen = UiScreen::menu;
        block_pointer();
        return;
    }
    if (app_input_went_down == 0) return;
    const int32_t course = course_tile_at(app_input_x, app_input_y);
    // Tiles below the unlocked count are open: with 3 unlocked, courses 0 to 2 can be chosen. A
    // negative index is ignored.
    if (course < 0 || course >= app_progress_unlocked) return;
    if (choose_course(course)) block_pointer();
}

void handle_settings() {
    if (pressed_in(kSettingsGuidance)) {
        app_ui_guidance = app_ui_guidance != 0 ? 0 : 1;
        // A failed write leaves the setting changed for this run only.
        guest_pref_write_int(kAppId, kGuidancePrefKey, app_ui_guidance);
        block_pointer();
    } else if (pressed_in(kSettingsBack)) {
        app_ui_screen = UiScreen::menu;
        block_pointer();
    }
}

void handle_playing() {
    // Comes before the pointer block, so SPACE barks even while a press is still being held back.
    if (app_input_space_edge != 0) bark();

    // The press that started the course (or pressed a button) steers
    // nothing until it is released.
    if (app_ui_pointer_blocked != 0) {
        // Both flags must be clear. The tick that lifts the block still returns, so steering
        // resumes on the next tick at the earliest.
        if (app_input_down == 0 && app_input_went_down == 0) app_ui_pointer_blocked = 0;
        return;
    }
    if (pressed_in(kPlayingPause)) {
        app_ui_screen = UiScreen::paused;
        block_pointer();
        return;
    }
    // While no bark is available, a press on the button falls through and steers the dog like any
    // other spot.
    if (app_world_bark_ok != 0 && pressed_in(kPlayingBark)) {
        bark();
        block_pointer();
        return;
    }
    // The release tick counts too, so the target ends at the point where the pointer was lifted.
    // Clamping keeps the target inside the dog's limits.
    if (app_input_down != 0 || app_input_went_down != 0 || app_input_went_up != 0) {
        app_world_dog_target_x =
            clamp_f32(screen_to_world_x(app_input_x), kDogTargetMinX, dog_target_max_x());
        app_world_dog_target_y = clamp_f32(screen_to_world_y(app_input_y), kDogTargetMinY, dog_max_y());
        app_world_dog_target_active = 1;
    }
}

void handle_paused() {
    if (pressed_in(kPauseResume)) {
        app_ui_screen = UiScreen::playing;
        block_pointer();
    } else if (pressed_in(kPauseRestart)) {
        start_level(app_world_level_index);
        block_pointer();
    }
}

void handle_results() {
    if (app_input_went_down == 0) return;
    start_level(next_course_index());
    block_pointer();
}

}  // namespace

// The checks run in order on the live screen value, so one tick can chain them: ESC on the
// settings screen leads to the menu, and a RETURN edge in the same tick then starts course 0. The
// else-if chain keeps ESC itself to one move, so it cannot pause and resume at once.
void apply_key_transitions() {
    if (app_input_escape_edge != 0) {
        const int32_t s = app_ui_screen;
        if (s == UiScreen::courses || s == UiScreen::settings) {
            app_ui_screen = UiScreen::menu;
        } else if (s == UiScreen::playing) {
            app_ui_screen = UiScreen::paused;
        } else if (s == UiScreen::paused) {
            app_ui_screen = UiScreen::playing;
        }
    }
    if (app_input_return_edge != 0 && app_ui_screen == UiScreen::menu) start_level(0);
    if (app_input_space_edge != 0 && app_ui_screen == UiScreen::results) start_level(next_course_index());
    if (app_input_r_edge != 0 &&
        (app_ui_screen == UiScreen::playing || app_ui_screen == UiScreen::paused)) {
        start_level(app_world_level_index);
    }
}

void handle_pointer_input() {
    switch (app_ui_screen) {
    case UiScreen::menu: handle_menu(); break;
    case UiScreen::courses: handle_courses(); break;
    case UiScreen::settings: handle_settings(); break;
    case UiScreen::playing: handle_playing(); break;
    case UiScreen::paused: handle_paused(); break;
    case UiScreen::results: handle_results(); break;
    default: break;  // the loading screen takes no pointer input
    }
}

int32_t continue_course_index() {
    // With 5 courses unlocked this gives index 4; a count of 0 gives -1, which is clamped to 0.
    return clamp_i32(wrap_sub_i32(app_progress_unlocked, 1), 0, kCourseCount - 1);
}

// Returns false before touching any state if the course is out of range or locked. This covers
// CONTINUE with nothing unlocked, where index 0 is refused.
bool choose_course(int32_t course) {
    if (course < 0 || course > kCourseCount - 1 || course >= app_progress_unlocked) return false;
    // Choosing the course that is already selected skips the commit and just starts it.
    if (course != app_progress_selected) {
        progress_to_work();
        progress_record_work_selected = course;
        commit_progress_work();
    }
    start_level(course);
    return true;
}
