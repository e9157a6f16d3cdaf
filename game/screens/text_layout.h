// Text on the game's screens: the six fonts, the drawers that pick one of
// them with a fallback chain, numbers assembled in the scratch texts, the
// widths measured once per font, the baked HUD labels, and the layout
// values that place every fixed text.
//
// Text is centred by its measured width rather than by laying it out each
// frame: measure_texts asks the host once (at start-up and again when the
// fonts are final) and the screens read the stored widths. A missing font
// measures as 0, so a fallback font's text is then placed as if it had no
// width; that is acceptable for a degraded picture.
#pragma once

#include <cstdint>

#include "host/guest_api/name_key.h"

// Font files and pixel sizes.
constexpr int32_t kBodyFontSize = 18;
constexpr int32_t kHeadingFontSize = 24;
constexpr int32_t kTitleFontSize = 60;
constexpr int32_t kMenuWordmarkFontSize = 110;
constexpr int32_t kMenuPrimaryFontSize = 32;
constexpr int32_t kLoadingWordmarkFontSize = 100;

// The scratch texts numbers are assembled in.
constexpr NameKey kAsciiText = name_key("ascii");
constexpr NameKey kScratchText = name_key("text");
constexpr int32_t kScratchTextCapacity = 192;
constexpr NameKey kEmptyText = name_key("");

// ---- Drawers ------------------------------------------------------------
// Each draws a registered text (a string constant or a text buffer) at
// (x, y), alpha 1, in the first font of its chain that is loaded:
//   body: body font, else nothing
//   heading: heading font, else body
//   title: title font, else heading
//   wordmark: menu wordmark font, else title
//   menu: menu primary font, else heading
//   loading wordmark: loading wordmark font, else wordmark

void draw_body_text(NameKey text, float x, float y, float r, float g, float b);
void draw_heading_text(NameKey text, float x, float y, float r, float g, float b);
void draw_title_text(NameKey text, float x, float y, float r, float g, float b);
void draw_wordmark_text(NameKey text, float x, float y, float r, float g, float b);
void draw_menu_text(NameKey text, float x, float y, float r, float g, float b);
void draw_loading_wordmark(NameKey text, float x, float y, float r, float g, float b);

// prefix, the value in decimal and suffix, assembled in `ascii`, copied into
// `text` and drawn as body text. Both scratch texts stop at their capacity.
void draw_number_label(NameKey prefix, int32_t value, NameKey suffix, float x, float y, float r,
                       float g, float b);

// Alignment of a size c within the span (a, b): mode 1 centred, a + (b - c)
// * 0.5; mode 2 end-aligned, a + b - c; any other mode the start a. Serves
// both axes (a text width in a box width, a font size in a box height).
constexpr float align_text_x(float a, float b, float c, int32_t mode) {
    if (mode == 1) return a + (b - c) * 0.5f;
    if (mode == 2) return a + b - c;
    return a;
}

constexpr float centre_x(float a, float b, float w) {
    return align_text_x(a, b, w, 1);
}

// Stores the width of every fixed text in its font into app.render (0 for
// a font that is not loaded).
void measure_texts();
// Bakes the eight HUD labels with the heading font; nothing without it.
void bake_hud_labels();

// ---- Layout ---------------------------------------------------------------
// Positions in the 1600 by 720 logical view. The fixed ones are constants;
// the ones that centre a measured text read app.render.

// The menu and settings panel: 520 wide from x 238.
constexpr float kPanelLeft = 238.0f;
constexpr float kPanelWidth = 520.0f;
constexpr float panel_centre_x(float w) {
    return centre_x(kPanelLeft, kPanelWidth, w);
}

constexpr float kMenuWordmarkY = align_text_x(200.0f, 156.0f, 64.0f, 1) + 2.0f;
constexpr float kPlayButtonX = panel_centre_x(340.0f);
constexpr float kPlayButtonY = 392.0f;
constexpr float kPlayButtonW = 340.0f;
constexpr float kPlayButtonH = 80.0f;
constexpr float kPlayLabelY = align_text_x(kPlayButtonY, kPlayButtonH, 36.0f, 1) + 2.0f;
constexpr float kCoursesButtonX = panel_centre_x(470.0f);
constexpr float kSettingsButtonX = kCoursesButtonX + 150.0f + 10.0f;
constexpr float kContinueButtonX = kSettingsButtonX + 150.0f + 10.0f;
constexpr float kSmallButtonY = 484.0f;
constexpr float kSmallButtonW = 150.0f;
constexpr float kSmallButtonH = 80.0f;
constexpr float kSmallButtonLabelY = align_text_x(kSmallButtonY, kSmallButtonH, 32.0f, 1) + 2.0f;

constexpr float kCourseBackLabelY = align_text_x(562.0f, 80.0f, 28.0f, 1) + 2.0f;

constexpr float kSettingsTitleY = align_text_x(136.0f, 114.0f, 64.0f, 1) + 2.0f;
constexpr float kGuidanceLabelY = align_text_x(288.0f, 80.0f, 40.0f, 1);
constexpr float kTutorialLabelY = kGuidanceLabelY + 24.0f;
constexpr float kSettingsBackButtonX = panel_centre_x(180.0f);
constexpr float kSettingsBackLabelY = align_text_x(380.0f, 80.0f, 28.0f, 1) + 2.0f;

constexpr float kPauseButtonLabelY = align_text_x(346.0f, 80.0f, 24.0f, 1) + 3.0f;
constexpr float kNextCourseLabelY = align_text_x(442.0f, 80.0f, 24.0f, 1);

static_assert(kMenuWordmarkY == 248.0f && kPlayButtonX == 328.0f && kPlayLabelY == 416.0f);
static_assert(kCoursesButtonX == 263.0f && kSettingsButtonX == 423.0f && kContinueButtonX == 583.0f);
static_assert(kSmallButtonLabelY == 510.0f && kCourseBackLabelY == 590.0f);
static_assert(kSettingsTitleY == 163.0f && kGuidanceLabelY == 308.0f && kTutorialLabelY == 332.0f);
static_assert(kSettingsBackButtonX == 408.0f && kSettingsBackLabelY == 408.0f);
static_assert(kPauseButtonLabelY == 377.0f && kNextCourseLabelY == 470.0f);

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
