// Where things sit on the game's screens, in the 1600 by 720 logical view:
// the one alignment rule, the panels and button rectangles that the press
// handlers test, the drawers draw and the label centring spans, the course
// grid, and the label positions that centre a measured text.
//
// A rectangle is named once here; the handler that tests a press in it, the
// drawer that paints it and the label centred in it all read that name.
// The fixed positions are constants; the ones that centre a measured text
// read the widths that measure_texts stored in app.render.
#pragma once

#include <cstdint>

// The logical view every screen is laid out in.
constexpr int32_t kViewWidth = 1600;
constexpr int32_t kViewHeight = 720;

// A rectangle of the view: top-left corner and size.
struct ScreenRect {
    float x, y, w, h;
};

constexpr ScreenRect kView = {0.0f, 0.0f, static_cast<float>(kViewWidth), static_cast<float>(kViewHeight)};

// ---- Alignment ------------------------------------------------------------

// Alignment of a size c within the span (a, b): mode 1 centred, a + (b - c)
// * 0.5; mode 2 end-aligned, a + b - c; any other mode the start a. The same
// rule places a text width in a box's width and a font size in its height.
constexpr float align_in_span(float a, float b, float c, int32_t mode) {
    if (mode == 1) return a + (b - c) * 0.5f;
    if (mode == 2) return a + b - c;
    return a;
}
// Horizontal: a box's left edge, its width and a measured text width.
constexpr float align_text_x(float a, float b, float c, int32_t mode) {
    return align_in_span(a, b, c, mode);
}
// Vertical: a box's top, its height and a font size.
constexpr float align_text_y(float a, float b, float c, int32_t mode) {
    return align_in_span(a, b, c, mode);
}

constexpr float centre_x(float a, float b, float w) {
    return align_text_x(a, b, w, 1);
}
constexpr float centre_y(float a, float b, float h) {
    return align_text_y(a, b, h, 1);
}
constexpr float centre_x_in(const ScreenRect& r, float w) {
    return centre_x(r.x, r.w, w);
}
constexpr float centre_y_in(const ScreenRect& r, float h) {
    return centre_y(r.y, r.h, h);
}

// x <= px <= x + w and y <= py <= y + h: edges count as inside. A NaN
// coordinate is never inside.
bool point_in_rect(float px, float py, float x, float y, float w, float h);

// ---- Menu -------------------------------------------------------------------

// The menu and settings panel: 520 wide from x 238.
constexpr float kPanelLeft = 238.0f;
constexpr float kPanelWidth = 520.0f;
constexpr float panel_centre_x(float w) {
    return centre_x(kPanelLeft, kPanelWidth, w);
}

// The wordmark sits between the gold rule at y 200 and the divider at 356.
constexpr float kMenuRuleY = 200.0f;
constexpr float kMenuDividerY = 356.0f;
constexpr float kMenuWordmarkY = centre_y(kMenuRuleY, kMenuDividerY - kMenuRuleY, 64.0f) + 2.0f;

constexpr float kSmallButtonW = 150.0f;
constexpr float kSmallButtonGap = 10.0f;
constexpr ScreenRect kMenuPlay = {panel_centre_x(340.0f), 392.0f, 340.0f, 80.0f};
constexpr ScreenRect kMenuCourses = {panel_centre_x(470.0f), 484.0f, kSmallButtonW, 80.0f};
constexpr ScreenRect kMenuSettings = {kMenuCourses.x + kSmallButtonW + kSmallButtonGap, kMenuCourses.y,
                                      kSmallButtonW, kMenuCourses.h};
constexpr ScreenRect kMenuContinue = {kMenuSettings.x + kSmallButtonW + kSmallButtonGap, kMenuCourses.y,
                                      kSmallButtonW, kMenuCourses.h};
constexpr float kPlayLabelY = centre_y_in(kMenuPlay, 36.0f) + 2.0f;
constexpr float kSmallButtonLabelY = centre_y_in(kMenuCourses, 32.0f) + 2.0f;

// ---- Courses ----------------------------------------------------------------

constexpr ScreenRect kCoursesTitleBand = {500.0f, 18.0f, 600.0f, 52.0f};
constexpr ScreenRect kCoursesBack = {690.0f, 562.0f, 220.0f, 80.0f};
constexpr float kCourseBackLabelY = centre_y_in(kCoursesBack, 28.0f) + 2.0f;

// The course grid: 6 columns and 5 rows of 180 by 80 tiles, the first at
// (214, 78), one every 205 across and every 94 down.
constexpr int32_t kCourseGridColumns = 6;
constexpr int32_t kCourseGridRows = 5;
constexpr float kCourseGridLeft = 214.0f;
constexpr float kCourseGridTop = 78.0f;
constexpr float kCourseGridStepX = 205.0f;
constexpr float kCourseGridStepY = 94.0f;
constexpr float kCourseTileW = 180.0f;
constexpr float kCourseTileH = 80.0f;
float course_tile_x(int32_t column);  // 214 + 205 column
float course_tile_y(int32_t row);     // 78 + 94 row
// The course whose tile contains (x, y), or -1: the point lies in a tile's
// rectangle, edges included. Any position is accepted (NaN and infinities
// lie in no tile). Locks are not looked at here.
int32_t course_tile_at(float x, float y);

// ---- Settings ---------------------------------------------------------------

// The title sits between the two dividers at y 136 and 250.
constexpr float kSettingsTopDividerY = 136.0f;
constexpr float kSettingsLowDividerY = 250.0f;
constexpr float kSettingsTitleY =
    centre_y(kSettingsTopDividerY, kSettingsLowDividerY - kSettingsTopDividerY, 64.0f) + 2.0f;
constexpr ScreenRect kSettingsGuidance = {288.0f, 288.0f, 420.0f, 80.0f};
constexpr ScreenRect kSettingsBack = {panel_centre_x(180.0f), 380.0f, 180.0f, 80.0f};
// Inside the guidance toggle: the label column and the ON / OFF column.
constexpr float kGuidanceLabelLeft = 308.0f;
constexpr float kGuidanceLabelWidth = 240.0f;
constexpr float kGuidanceValueLeft = 592.0f;
constexpr float kGuidanceValueWidth = 96.0f;
constexpr float kGuidanceLabelY = centre_y_in(kSettingsGuidance, 40.0f);
constexpr float kTutorialLabelY = kGuidanceLabelY + 24.0f;
constexpr float kSettingsBackLabelY = centre_y_in(kSettingsBack, 28.0f) + 2.0f;

// ---- Playing, pause and results ---------------------------------------------

constexpr ScreenRect kPlayingPause = {1456.0f, 8.0f, 120.0f, 80.0f};
constexpr ScreenRect kPlayingBark = {24.0f, 648.0f, 150.0f, 44.0f};

constexpr ScreenRect kPausePanel = {530.0f, 220.0f, 540.0f, 270.0f};
constexpr ScreenRect kPauseResume = {575.0f, 346.0f, 200.0f, 80.0f};
constexpr ScreenRect kPauseRestart = {825.0f, 346.0f, 200.0f, 80.0f};
constexpr float kPauseButtonLabelY = centre_y_in(kPauseResume, 24.0f) + 3.0f;

constexpr ScreenRect kResultsPanel = {400.0f, 140.0f, 800.0f, 440.0f};
constexpr ScreenRect kResultsNext = {630.0f, 442.0f, 340.0f, 80.0f};
constexpr float kNextCourseLabelY = centre_y_in(kResultsNext, 24.0f);

// ---- Loading ----------------------------------------------------------------

constexpr ScreenRect kLoadingPanel = {410.0f, 240.0f, 780.0f, 300.0f};

// The positions these rules must give.
static_assert(kMenuWordmarkY == 248.0f && kMenuPlay.x == 328.0f && kPlayLabelY == 416.0f);
static_assert(kMenuCourses.x == 263.0f && kMenuSettings.x == 423.0f && kMenuContinue.x == 583.0f);
static_assert(kSmallButtonLabelY == 510.0f && kCourseBackLabelY == 590.0f);
static_assert(kSettingsTitleY == 163.0f && kGuidanceLabelY == 308.0f && kTutorialLabelY == 332.0f);
static_assert(kSettingsBack.x == 408.0f && kSettingsBackLabelY == 408.0f);
static_assert(kPauseButtonLabelY == 377.0f && kNextCourseLabelY == 470.0f);
static_assert(kPauseRestart.y == kPauseResume.y && kPauseRestart.h == kPauseResume.h);

// ---- Label positions of measured texts --------------------------------------

float menu_wordmark_x();
float play_label_x();
float courses_label_x();
float menu_settings_label_x();
float continue_label_x();

float courses_title_x();
float courses_hint_x();
float courses_back_label_x();

float settings_title_x();
float settings_guidance_x();
float settings_tutorial_x();
float settings_on_x();
float settings_off_x();
float settings_back_label_x();
float settings_hint_x();

float pause_title_x();
float pause_subtitle_x();
float pause_hint_x();
float pause_resume_label_x();
float pause_restart_label_x();

float results_title_x();
float results_subtitle_x();
float results_hint_x();
float results_next_label_x();

float loading_wordmark_x();
float loading_message_x();
