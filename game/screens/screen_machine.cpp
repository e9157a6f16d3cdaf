#include "game/screens/screen_machine.h"

#include "game/screens/input.h"
#include "game/screens/progress.h"
#include "game/world/camera.h"
#include "game/world/course_start.h"
#include "game/world/dog.h"
#include "game/world/world_model.h"
#include "guest_runtime/maths.h"
#include "guest_runtime/state_globals.h"
#include "host/guest_api/services_api.h"

namespace {

struct Rect {
    float x, y, w, h;
};

// Button regions; the screen drawers draw the same rectangles.
constexpr Rect kMenuPlay = {328.0f, 392.0f, 340.0f, 80.0f};
constexpr Rect kMenuCourses = {263.0f, 484.0f, 150.0f, 80.0f};
constexpr Rect kMenuSettings = {423.0f, 484.0f, 150.0f, 80.0f};
constexpr Rect kMenuContinue = {583.0f, 484.0f, 150.0f, 80.0f};
constexpr Rect kCoursesBack = {690.0f, 562.0f, 220.0f, 80.0f};
constexpr Rect kSettingsGuidance = {288.0f, 288.0f, 420.0f, 80.0f};
constexpr Rect kSettingsBack = {408.0f, 380.0f, 180.0f, 80.0f};
constexpr Rect kPauseResume = {575.0f, 346.0f, 200.0f, 80.0f};
constexpr Rect kPauseRestart = {825.0f, 346.0f, 200.0f, 80.0f};
constexpr Rect kPlayingPause = {1456.0f, 8.0f, 120.0f, 80.0f};
constexpr Rect kPlayingBark = {24.0f, 648.0f, 150.0f, 44.0f};

constexpr NameKey kAppId = name_key("woldrun");
constexpr NameKey kGuidanceKey = name_key("guidance");

bool pressed_in(const Rect& r) {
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
    if (course < 0 || course >= app_progress_unlocked) return;
    if (choose_course(course)) block_pointer();
}

void handle_settings() {
    if (pressed_in(kSettingsGuidance)) {
        app_ui_guidance = app_ui_guidance != 0 ? 0 : 1;
        // A failed write leaves the setting changed for this run only.
        guest_pref_write_int(kAppId, kGuidanceKey, app_ui_guidance);
        block_pointer();
    } else if (pressed_in(kSettingsBack)) {
        app_ui_screen = UiScreen::menu;
        block_pointer();
    }
}

void handle_playing() {
    if (app_input_space_edge != 0) bark();

    // The press that started the course (or pressed a button) steers
    // nothing until it is released.
    if (app_ui_pointer_blocked != 0) {
        if (app_input_down == 0 && app_input_went_down == 0) app_ui_pointer_blocked = 0;
        return;
    }
    if (pressed_in(kPlayingPause)) {
        app_ui_screen = UiScreen::paused;
        block_pointer();
        return;
    }
    if (app_world_bark_ok != 0 && pressed_in(kPlayingBark)) {
        bark();
        block_pointer();
        return;
    }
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

float course_tile_x(int32_t column) {
    return 214.0f + 205.0f * static_cast<float>(column);
}

float course_tile_y(int32_t row) {
    return 78.0f + 94.0f * static_cast<float>(row);
}

int32_t course_tile_at(float x, float y) {
    const float fx = (x - 214.0f) / 205.0f;
    const float fy = (y - 78.0f) / 94.0f;
    // Truncation toward zero gives a column of 0..5 exactly for -1 < fx < 6
    // (and a row of 0..4 for -1 < fy < 5). Testing that range before the
    // conversion keeps NaN and out-of-range values (which a replayed frame
    // may carry) away from it, with the same answer for every real point.
    if (!(fx > -1.0f && fx < static_cast<float>(kCourseGridColumns))) return -1;
    if (!(fy > -1.0f && fy < static_cast<float>(kCourseGridRows))) return -1;
    const int32_t column = static_cast<int32_t>(fx);
    const int32_t row = static_cast<int32_t>(fy);
    if (!point_in_rect(x, y, course_tile_x(column), course_tile_y(row), kCourseTileW, kCourseTileH)) {
        return -1;
    }
    return column + kCourseGridColumns * row;
}

int32_t continue_course_index() {
    return clamp_i32(wrap_sub_i32(app_progress_unlocked, 1), 0, kCourseCount - 1);
}

bool choose_course(int32_t course) {
    if (course < 0 || course > kCourseCount - 1 || course >= app_progress_unlocked) return false;
    if (course != app_progress_selected) {
        progress_to_work();
        progress_record_work_selected = course;
        if (progress_record_work_generation < kProgressMaxGeneration) {
            progress_record_work_generation = progress_record_work_generation + 1;
            progress_record_work_checksum = progress_checksum();
            progress_record_work_valid = validate_progress_work() ? 1 : 0;
            save_progress();  // a failed save keeps the selection in memory only
        }
        apply_progress_work();
    }
    start_level(course);
    return true;
}
