/*
 * Works out which course tile a point falls on and at which x each centred label starts. The hit
 * tests depend only on their arguments and the header's constants. Each label function pairs one
 * box or column with the stored width of one text and returns a left edge, so it is right only
 * after measure_texts has run, and only if the text is drawn in the font it was measured in.
 * Nothing is cached here: a new measurement shows in the next call.
 */
#include "game/ui/screen_layout.h"

#include "guest_runtime/state_globals.h"

bool point_in_rect(float px, float py, float x, float y, float w, float h) {
    return x <= px && px <= x + w && y <= py && py <= y + h;
}

float course_tile_x(int32_t column) {
    return kCourseGridLeft + kCourseGridStepX * static_cast<float>(column);
}

float course_tile_y(int32_t row) {
    return kCourseGridTop + kCourseGridStepY * static_cast<float>(row);
}

// Each step covers a tile and the gap after it, so the division names the single tile that could
// hold the point, and no search over the grid is needed.
int32_t course_tile_at(float x, float y) {
    const float fx = (x - kCourseGridLeft) / kCourseGridStepX;
    const float fy = (y - kCourseGridTop) / kCourseGridStepY;
    // Truncation toward zero gives a column of 0..5 exactly for -1 < fx < 6
    // (and a row of 0..4 for -1 < fy < 5). Testing that range before the
    // conversion keeps NaN and out-of-range values (which a replayed frame
    // may carry) away from it, with the same answer for every real point.
    if (!(fx > -1.0f && fx < static_cast<float>(kCourseGridColumns))) return -1;
    if (!(fy > -1.0f && fy < static_cast<float>(kCourseGridRows))) return -1;
    const int32_t column = static_cast<int32_t>(fx);
    const int32_t row = static_cast<int32_t>(fy);
    // Rejects the gaps, and the points just left of or above the grid that truncation puts in
    // column or row 0. For x 400 the column is 0, but that tile ends at 394, so the answer is -1.
    if (!point_in_rect(x, y, course_tile_x(column), course_tile_y(row), kCourseTileW, kCourseTileH)) {
        return -1;
    }
    // Row by row from the top left, 0 to 29: the point (630, 180) gives column 2 and row 1, so 8.
    return column + kCourseGridColumns * row;
}

// A text 200 wide starts at 238 + (520 - 200) / 2 = 398. A width of 0 gives the panel's middle,
// 498, and a text wider than its box sticks out equally on both sides.
float menu_wordmark_x() { return panel_centre_x(app_render_menu_wordmark_text_width); }
float play_label_x() { return centre_x_in(kMenuPlay, app_render_play_text_width); }
float courses_label_x() { return centre_x_in(kMenuCourses, app_render_courses_text_width); }
float menu_settings_label_x() { return centre_x_in(kMenuSettings, app_render_menu_settings_text_width); }
float continue_label_x() { return centre_x_in(kMenuContinue, app_render_continue_text_width); }

float courses_title_x() { return centre_x_in(kCoursesTitleBand, app_render_courses_title_text_width); }
float courses_hint_x() { return centre_x_in(kCoursesTitleBand, app_render_courses_hint_text_width); }
// The settings screen's back label reads this same width, so both must be drawn in one font.
float courses_back_label_x() { return centre_x_in(kCoursesBack, app_render_back_text_width); }

float settings_title_x() { return panel_centre_x(app_render_settings_text_width); }
float settings_guidance_x() {
    return centre_x(kGuidanceLabelLeft, kGuidanceLabelWidth, app_render_settings_guidance_text_width);
}
float settings_tutorial_x() {
    return centre_x(kGuidanceLabelLeft, kGuidanceLabelWidth, app_render_settings_tutorial_text_width);
}
// ON and OFF share one column but differ in width, so each needs its own start: a width of 40
// gives 592 + 28 = 620.
float settings_on_x() { return centre_x(kGuidanceValueLeft, kGuidanceValueWidth, app_render_settings_on_text_width); }
float settings_off_x() {
    return centre_x(kGuidanceValueLeft, kGuidanceValueWidth, app_render_settings_off_text_width);
}
float settings_back_label_x() { return centre_x_in(kSettingsBack, app_render_back_text_width); }
float settings_hint_x() { return panel_centre_x(app_render_settings_hint_text_width); }

float pause_title_x() { return centre_x_in(kPausePanel, app_render_pause_title_text_width); }
float pause_subtitle_x() { return centre_x_in(kPausePanel, app_render_pause_subtitle_text_width); }
float pause_hint_x() { return centre_x_in(kPausePanel, app_render_pause_hint_text_width); }
float pause_resume_label_x() { return centre_x_in(kPauseResume, app_render_pause_resume_text_width); }
float pause_restart_label_x() { return centre_x_in(kPauseRestart, app_render_pause_restart_text_width); }

float results_title_x() { return centre_x_in(kResultsPanel, app_render_results_title_text_width); }
float results_subtitle_x() { return centre_x_in(kResultsPanel, app_render_results_subtitle_text_width); }
float results_hint_x() { return centre_x_in(kResultsPanel, app_render_results_hint_text_width); }
float results_next_label_x() { return centre_x_in(kResultsNext, app_render_results_next_text_width); }

float loading_wordmark_x() { return centre_x_in(kLoadingPanel, app_render_loading_wordmark_text_width); }
float loading_message_x() { return centre_x_in(kLoadingPanel, app_render_loading_message_text_width); }
