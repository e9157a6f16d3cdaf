// The HUD band across the top of the playing screen (also under the pause
// and results screens): the chrome, the four fields (course of 30, sheep
// delivered of the flock, seconds, total stress) with their baked labels,
// the pause button, and the tutorial toast with the course's hint near the
// bottom. Numbers are digit sprites cut from one sheet, each number a sprite
// run of its own; every sprite has a fallback (the chrome a rect and line
// tables, the digits body text), so a missing asset never blanks the HUD.
#pragma once

#include <cstdint>

#include "game/ui/screen_layout.h"

// The number fields, in the order they are drawn.
enum HudField : int32_t {
    HUD_FIELD_LEVEL = 0,      // the course, 1-based, of 30
    HUD_FIELD_DELIVERED = 1,  // sheep delivered
    HUD_FIELD_FLOCK = 2,      // the flock size
    HUD_FIELD_SECONDS = 3,    // whole seconds played
    HUD_FIELD_STRESS = 4,     // total stress
};

// The digit sheet, loaded with the other sprites (asset_loading.h): 11
// columns by 2 rows of 20 by 36 cells. Row 0 holds the digits and a plus
// (cells 0..10), row 1 the stress field's digits (cells 11..20).
constexpr int32_t kHudDigitColumns = 11;
constexpr int32_t kHudDigitRows = 2;
constexpr int32_t kHudDigitCellWidth = 20;
constexpr int32_t kHudDigitCellHeight = 36;
constexpr int32_t kHudPlusCell = 10;
// The pen advance from one digit to the next.
constexpr float kHudDigitAdvance = 15.835778f;

// The chrome sprite fills the band.
constexpr float kHudChromeW = 1600.0f;
constexpr float kHudChromeH = 92.0f;

// The toast's box near the bottom of the view.
constexpr ScreenRect kHudToast = {540.0f, 654.0f, 520.0f, 30.0f};

// A field's value, and that value clamped to 0..its cap.
int32_t hud_value(int32_t field);
int32_t hud_value_clamped(int32_t field);
// 1 when the seconds field has reached 1000 (it then shows 999 and a plus).
bool hud_seconds_overflow(int32_t field);
// The sheet cell of digit d in a field: d in 0..10, row 1 for stress.
int32_t hud_digit_cell(int32_t field, int32_t digit);
// The digit sheet loaded with exactly the layout above.
bool hud_digits_sheet_valid();
// Where text after a field's number drawn at x starts.
float hud_number_width(int32_t field, float x);
// The toast text's x for a hint, centred by its measured width.
float tutorial_toast_x(int32_t hint);
constexpr float kTutorialToastY = centre_y_in(kHudToast, 18.0f);
static_assert(kTutorialToastY == 660.0f);

// The chrome sprite as a run of one; false when it is missing or refused.
bool draw_hud_chrome();
// A field's number as digit sprites at (x, y), else as body text in
// (r, g, b).
void draw_hud_number(int32_t field, float x, float y, float r, float g, float b);
// The course's hint in the toast.
void draw_tutorial_toast();
// The whole HUD, in painter's order.
void draw_hud();
