/*
 * Paints the HUD from back to front: the chrome or its fallback panel, the four columns, the pause
 * button and, when its conditions hold, the toast. Values are read from the app_world state by
 * hud_value and capped by hud_value_clamped, and the number of glyphs drawn also decides where the
 * suffix after a number starts. Chrome and numbers share one sprite writer key, so a run is
 * committed or aborted before the next one begins. A missing asset or refused run leads to rects,
 * line tables or text instead, and those tables must have been filled by init_hud_line_tables
 * before that happens.
 */
#include "game/drawing/hud.h"

#include "game/drawing/hud_lines.h"
#include "game/ui/fonts.h"
#include "game/ui/number_label.h"
#include "game/ui/screen_art.h"
#include "game/world/world_model.h"
#include "guest_runtime/maths.h"
#include "guest_runtime/state_globals.h"
#include "guest_runtime/writer/command_writer.h"
#include "host/guest_api/name_key.h"

namespace {

constexpr NameKey kDigitWriter = name_key("hud_digit_sprite_writer");
constexpr int32_t kWhite = static_cast<int32_t>(0xFFFFFFFFu);

// Indexed by HudField, so the order must follow the enum. The caps bound the digits a number can
// take, at most five for stress, and the 999 for seconds pairs with the plus that
// hud_seconds_overflow adds from 1000 on.
constexpr int32_t kFieldCaps[] = {30, 500, 500, 999, 50000};
constexpr float kHudDigitCellW = static_cast<float>(kHudDigitCellWidth);
constexpr float kHudDigitCellH = static_cast<float>(kHudDigitCellHeight);

struct Rgb {
    float r, g, b;
};

constexpr Rgb kLabelGold = {0.83f, 0.66f, 0.31f};
constexpr Rgb kLabelSage = {0.7f, 0.74f, 0.64f};
constexpr Rgb kNumberCream = {0.98f, 0.93f, 0.75f};
constexpr Rgb kNumberAmber = {0.96f, 0.73f, 0.32f};

// The four fields' columns: labels on top, numbers below.
constexpr float kLabelY = 12.0f;
constexpr float kNumberY = 38.0f;
constexpr float kSuffixY = 47.0f;
// The columns are 355 apart, the same step as the dividers in init_hud_line_tables. The last three
// therefore start 97 to the right of their divider (469 - 372, 824 - 727, 1179 - 1082), and moving
// a column means moving its divider too.
constexpr float kLevelX = 114.0f;
constexpr float kDeliveredX = 469.0f;
constexpr float kTimeX = 824.0f;
constexpr float kStressX = 1179.0f;
// The flock size starts this far after " OF ".
constexpr float kOfLabelSpan = 40.0f;

// The record names the baked run, the handle tells whether it exists, and the text is what gets
// drawn until it does. The handle is held by pointer because its value can change after these
// constants are set up. The text has to match the string given to bake_hud_labels, leading spaces
// included, or the two ways of drawing would show different words.
struct Label {
    NameKey record;
    const int32_t* handle;
    NameKey text;
};

const Label kLevelLabel = {name_key("app.resources.hud_level_label"), &app_resources_hud_level_label_handle,
                           name_key("LEVEL")};
const Label kOf30Label = {name_key("app.resources.hud_of_30_label"), &app_resources_hud_of_30_label_handle,
                          name_key(" OF 30")};
const Label kDeliveredLabel = {name_key("app.resources.hud_delivered_label"),
                               &app_resources_hud_delivered_label_handle, name_key("DELIVERED")};
const Label kOfLabel = {name_key("app.resources.hud_of_label"), &app_resources_hud_of_label_handle,
                        name_key(" OF ")};
const Label kTimeLabel = {name_key("app.resources.hud_time_label"), &app_resources_hud_time_label_handle,
                          name_key("TIME")};
const Label kSecLabel = {name_key("app.resources.hud_sec_label"), &app_resources_hud_sec_label_handle,
                         name_key("SEC")};
const Label kStressLabel = {name_key("app.resources.hud_stress_label"), &app_resources_hud_stress_label_handle,
                            name_key("STRESS")};
const Label kPauseLabel = {name_key("app.resources.hud_pause_label"), &app_resources_hud_pause_label_handle,
                           name_key("II  PAUSE")};

// The toast's hint texts by the course's hint number (0 and any unknown
// number: the general advice).
constexpr NameKey kHintTexts[] = {
    name_key("KEEP THE DOG BEHIND THE FLOCK"),
    name_key("STAND ON THE PLATE TO OPEN THE GATE"),
    name_key("THE DOG JUMPS HURDLES - SHEEP CANNOT"),
    name_key("SHEEP AVOID WATER - THE DOG WADES THROUGH"),
    name_key("THE SLOPE PULLS SHEEP DOWNHILL"),
    name_key("THE RAM LEADS - THE FLOCK FOLLOWS IT"),
    name_key("WAIT FOR THE CART TO PASS"),
    name_key("STUBBORN SHEEP - PRESS SPACE TO BARK"),
    name_key("SKITTISH SHEEP BOLT EARLY - KEEP BACK"),
};
constexpr int32_t kHintCount = static_cast<int32_t>(sizeof kHintTexts / sizeof kHintTexts[0]);
// Ties the texts to the table of measured widths: tutorial_toast_x clamps by kHintCount and then
// indexes that table, so a new hint needs a width slot as well.
static_assert(kHintCount == kv_capacity::app_render_hint_text_widths);

// Guards the index into kFieldCaps.
bool field_valid(int32_t field) { return field >= HUD_FIELD_LEVEL && field <= HUD_FIELD_STRESS; }

// The baked label, or the text in the heading font when baking failed.
void draw_hud_label(const Label& label, float x, float y, Rgb c) {
    // Tested at each draw, so a label changes from text to its baked run once the handle turns
    // positive.
    if (*label.handle > 0) {
        gfx_draw_label_record(label.record, -1, 0, x, y, c.r, c.g, c.b, 1.0f);
        return;
    }
    draw_heading_text(label.text, x, y, c.r, c.g, c.b);
}

void draw_hud_number_text(int32_t field, float x, float y, float r, float g, float b) {
    // Uses the same clamped value and plus rule as the sprite path, so 1200 seconds reads 999+
    // either way.
    draw_number_label(kEmptyText, hud_value_clamped(field), hud_seconds_overflow(field) ? name_key("+") : kEmptyText,
                      x, y, r, g, b);
}

// Cells are numbered row by row, so the remainder picks the column and the quotient the row. Cell
// 18 is column 7 of row 1 and is cut from the sheet at (140, 36). Returns true only when the
// writer accepts the sprite.
bool add_digit_cell(int32_t cell, float x, float y) {
    const float sx = static_cast<float>(cell % kHudDigitColumns) * kHudDigitCellW;
    const float sy = static_cast<float>(cell / kHudDigitColumns) * kHudDigitCellH;
    return sprite_writer_add(kDigitWriter, -1, 0, app_resources_hud_digits_sprite_ref, kWhite, 0, x, y,
                             kHudDigitCellW, kHudDigitCellH, sx, sy, kHudDigitCellW, kHudDigitCellH,
                             kHudDigitCellW * 0.5f, kHudDigitCellH * 0.5f, 1.0f, 1.0f, 0.0f) == 1;
}

// The number's digits (and plus) as one run; false when any step is refused.
bool draw_hud_number_sprites(int32_t field, float x, float y) {
    const int32_t v = hud_value_clamped(field);
    const int32_t n = decimal_digit_count(v);
    const int32_t plus = hud_seconds_overflow(field) ? 1 : 0;
    // The glyph count is declared here and repeated at commit, so it must include the plus: 1200
    // seconds gives 3 digits + 1 = 4. A refused begin returns without an abort because no run was
    // opened.
    if (!sprite_writer_begin(kDigitWriter, -1, 0, n + plus, -1, 0, 0, 0, 0, 0)) return false;
    int32_t place = power_of_ten(n);
    int32_t rest = v;
    float pen = x;
    for (int32_t i = 0; i < n; ++i) {
        // Takes the leading digit and keeps the remainder for the next pass: with rest at 450 and
        // place at 100 the digit is 4 and 50 is left. Zeros inside a number are drawn like other
        // digits.
        if (!add_digit_cell(hud_digit_cell(field, rest / place), pen, y)) {
            sprite_writer_abort(kDigitWriter, -1, 0);
            return false;
        }
        rest = rest % place;
        // Stops at 1 so that place never becomes 0 and the division above stays defined.
        if (place > 1) place = place / 10;
        pen = pen + kHudDigitAdvance;
    }
    // The pen already stands one advance past the last digit, which is where the plus belongs.
    // Commit is tried only if the plus was accepted or not needed. Either refusal aborts the run,
    // which frees the shared writer key before draw_hud_number turns to text.
    if ((plus == 1 && !add_digit_cell(kHudPlusCell, pen, y)) ||
        sprite_writer_commit(kDigitWriter, -1, 0, n + plus) != 1) {
        sprite_writer_abort(kDigitWriter, -1, 0);
        return false;
    }
    return true;
}

// The pause button's box only while hovered or held; its label always.
void draw_pause_button() {
    const ScreenRect& box = kPlayingPause;
    // The state comes from kPlayingPause, while the painted box uses its own corners, 104 by 40. A
    // change to the button's layout has to be made in both places.
    const int32_t state = button_state(box);
    const float x0 = 1464.0f;
    const float y0 = 23.0f;
    const float x1 = 1568.0f;
    const float y1 = 63.0f;
    if (state == 1) {
        gfx_draw_rect(x0, y0, x1 - x0, y1 - y0, 0.16f, 0.19f, 0.1f, 0.42f);
        gfx_draw_line(x0, y0, x1, y0, 0.88f, 0.7f, 0.36f, 0.58f);
        gfx_draw_line(x0, y1, x1, y1, 0.88f, 0.7f, 0.36f, 0.72f);
        gfx_draw_line(x0, y0, x0, y1, 0.88f, 0.7f, 0.36f, 0.48f);
        gfx_draw_line(x1, y0, x1, y1, 0.88f, 0.7f, 0.36f, 0.48f);
    } else if (state == 2) {
        gfx_draw_rect(x0, y0, x1 - x0, y1 - y0, 0.12f, 0.24f, 0.16f, 0.68f);
        gfx_draw_line(x0, y0, x1, y0, 0.92f, 0.72f, 0.38f, 0.78f);
        gfx_draw_line(x0, y1, x1, y1, 0.92f, 0.72f, 0.38f, 0.88f);
        gfx_draw_line(x0, y0, x0, y1, 0.92f, 0.72f, 0.38f, 0.7f);
        gfx_draw_line(x1, y0, x1, y1, 0.92f, 0.72f, 0.38f, 0.7f);
    }
    const Rgb label = state == 2 ? Rgb{1.0f, 0.96f, 0.78f} : state == 1 ? Rgb{0.96f, 0.9f, 0.72f} : Rgb{0.88f, 0.88f, 0.8f};
    draw_hud_label(kPauseLabel, 1478.0f, 31.0f, label);
}

}  // namespace

// The raw value, not yet capped; an unknown field gives 0.
int32_t hud_value(int32_t field) {
    switch (field) {
    case HUD_FIELD_LEVEL: return wrap_add_i32(app_world_level_index, 1);
    case HUD_FIELD_DELIVERED: return app_world_delivered;
    case HUD_FIELD_FLOCK: return app_world_active_count;
    // Integer division drops the unfinished second: tick 119 gives 1 and tick 60000 gives 1000.
    case HUD_FIELD_SECONDS: return app_world_tick / 60;
    case HUD_FIELD_STRESS: return app_world_total_stress;
    default: return 0;
    }
}

// The field is checked before the cap is looked up, so an unknown field returns 0 without reading
// past kFieldCaps. Negative values show as 0.
int32_t hud_value_clamped(int32_t field) {
    if (!field_valid(field)) return 0;
    return clamp_i32(hud_value(field), 0, kFieldCaps[field]);
}

// Tests the raw value, because the clamped one stops at 999 and could not tell 999 from 1000.
bool hud_seconds_overflow(int32_t field) { return field == HUD_FIELD_SECONDS && hud_value(field) >= 1000; }

// Digit 7 is cell 7 in most fields and cell 7 + 11 = 18 for stress.
int32_t hud_digit_cell(int32_t field, int32_t digit) {
    const int32_t cell = clamp_i32(digit, 0, 10);
    return field == HUD_FIELD_STRESS ? cell + kHudDigitColumns : cell;
}

// The layout must match exactly because add_digit_cell cuts with the constants, not with the
// loaded sizes; another layout would show the wrong parts of the sheet.
bool hud_digits_sheet_valid() {
    return app_resources_hud_digits_sprite_ref != 0 && app_resources_hud_digits_columns == kHudDigitColumns &&
           app_resources_hud_digits_rows == kHudDigitRows &&
           app_resources_hud_digits_cell_width == kHudDigitCellWidth &&
           app_resources_hud_digits_cell_height == kHudDigitCellHeight;
}

// Despite the name this returns a position: x plus one advance per glyph plus a gap of 6. A
// delivered count of 12 drawn at 469 gives 469 + 2 * 15.835778 + 6, about 506.67. The plus counts
// as a glyph, so SEC moves right when it appears.
float hud_number_width(int32_t field, float x) {
    const int32_t glyphs = decimal_digit_count(hud_value_clamped(field)) + (hud_seconds_overflow(field) ? 1 : 0);
    return x + static_cast<float>(glyphs) * kHudDigitAdvance + 6.0f;
}

float tutorial_toast_x(int32_t hint) {
    return centre_x_in(kHudToast, app_render_hint_text_widths[clamp_i32(hint, 0, kHintCount - 1)]);
}

// A single sprite still goes through begin, add and commit. Commit is reached only after an
// accepted add, and a refusal of either aborts the run so that the digits can use the same writer
// key afterwards.
bool draw_hud_chrome() {
    if (app_resources_hud_chrome_sprite_ref == 0) return false;
    if (!sprite_writer_begin(kDigitWriter, -1, 0, 1, -1, 0, 0, 0, 0, 0)) return false;
    if (sprite_writer_add(kDigitWriter, -1, 0, app_resources_hud_chrome_sprite_ref, kWhite, 0, 0.0f, 0.0f,
                          kHudChromeW, kHudChromeH, 0.0f, 0.0f, kHudChromeW, kHudChromeH, kHudChromeW * 0.5f,
                          kHudChromeH * 0.5f, 1.0f, 1.0f, 0.0f) == 1 &&
        sprite_writer_commit(kDigitWriter, -1, 0, 1) == 1) {
        return true;
    }
    sprite_writer_abort(kDigitWriter, -1, 0);
    return false;
}

// The colour reaches only the text fallback; the sprite path passes white and takes its look from
// the sheet, with a separate row for stress.
void draw_hud_number(int32_t field, float x, float y, float r, float g, float b) {
    if (hud_digits_sheet_valid() && draw_hud_number_sprites(field, x, y)) return;
    draw_hud_number_text(field, x, y, r, g, b);
}

void draw_tutorial_toast() {
    // Keeps the lookup inside the hint table even if the level index is out of range.
    const int32_t level = clamp_i32(app_world_level_index, 0, kv_capacity::app_levels_hint - 1);
    const int32_t hint = app_levels_hint[level];
    const NameKey text = hint >= 1 && hint < kHintCount ? kHintTexts[hint] : kHintTexts[0];
    draw_body_text(text, tutorial_toast_x(hint), kTutorialToastY, 0.92f, 0.84f, 0.6f);
}

void draw_hud() {
    // Kept for the whole function, since the time and stress icons further down also depend on
    // whether the chrome was drawn.
    const bool chrome = draw_hud_chrome();
    if (!chrome) {
        gfx_draw_rect(14.0f, 4.0f, 1572.0f, 78.0f, 0.025f, 0.06f, 0.05f, 0.84f);
        draw_line_table(hud_panel_line_table(), kHudPanelLineCount);
        draw_line_table(hud_level_icon_table(), kHudLevelIconLineCount);
    }

    draw_hud_label(kLevelLabel, kLevelX, kLabelY, kLabelGold);
    draw_hud_number(HUD_FIELD_LEVEL, kLevelX, kNumberY, kNumberCream.r, kNumberCream.g, kNumberCream.b);
    draw_hud_label(kOf30Label, hud_number_width(HUD_FIELD_LEVEL, kLevelX), kSuffixY, kLabelSage);

    draw_hud_label(kDeliveredLabel, kDeliveredX, kLabelY, kLabelGold);
    draw_hud_number(HUD_FIELD_DELIVERED, kDeliveredX, kNumberY, kNumberCream.r, kNumberCream.g, kNumberCream.b);
    // Computed once, as both the OF label and the flock size hang on the width of the delivered
    // count. With 12 delivered they start at about 506.67 and 546.67.
    const float of_x = hud_number_width(HUD_FIELD_DELIVERED, kDeliveredX);
    draw_hud_label(kOfLabel, of_x, kSuffixY, kLabelSage);
    draw_hud_number(HUD_FIELD_FLOCK, of_x + kOfLabelSpan, kNumberY, kNumberCream.r, kNumberCream.g, kNumberCream.b);

    if (!chrome) draw_line_table(hud_time_icon_table(), kHudTimeIconLineCount);
    draw_hud_label(kTimeLabel, kTimeX, kLabelY, kLabelGold);
    draw_hud_number(HUD_FIELD_SECONDS, kTimeX, kNumberY, kNumberCream.r, kNumberCream.g, kNumberCream.b);
    draw_hud_label(kSecLabel, hud_number_width(HUD_FIELD_SECONDS, kTimeX), kSuffixY, kLabelSage);

    if (!chrome) draw_line_table(hud_stress_icon_table(), kHudStressIconLineCount);
    draw_hud_label(kStressLabel, kStressX, kLabelY, kLabelGold);
    draw_hud_number(HUD_FIELD_STRESS, kStressX, kNumberY, kNumberAmber.r, kNumberAmber.g, kNumberAmber.b);

    draw_pause_button();

    // The toast needs the playing screen itself, so it stays away when the HUD is drawn under
    // another screen, even with toast time left.
    if (app_ui_screen == UiScreen::playing && app_ui_toast > 0 && app_ui_tutorial != 0) {
        const ScreenRect& t = kHudToast;
        gfx_draw_rect(t.x, t.y, t.w, t.h, 0.025f, 0.055f, 0.05f, 0.34f);
        gfx_draw_line(t.x, t.y, t.x + t.w, t.y, 0.88f, 0.7f, 0.36f, 0.42f);
        gfx_draw_line(t.x, t.y + t.h, t.x + t.w, t.y + t.h, 0.88f, 0.7f, 0.36f, 0.18f);
        draw_tutorial_toast();
    }
}
