/*
 * Draws the main menu from back to front: background, rules, sheep ornament, wordmark, divider,
 * PLAY and the three small buttons. Each button's look comes from button_state on its layout
 * rectangle, where 0 is the resting look and 1 and 2 are highlighted ones. Nothing here changes
 * the screen or reacts to a press. Labels take their x from layout functions and not from the
 * rectangle, so moving a button means checking both.
 */
#include "game/screens/menu_screen.h"

#include <cstdint>

#include "game/ui/fonts.h"
#include "game/ui/screen_art.h"
#include "game/ui/screen_layout.h"
#include "guest_runtime/state_globals.h"
#include "guest_runtime/writer/command_writer.h"

namespace {

// The sheep's segments as (u1, v1, u2, v2): body, tail, head, ear, eye, legs.
constexpr int8_t kSheepSegments[27][4] = {
    {2, 8, 4, 4},     {4, 4, 7, 2},     {7, 2, 10, 3},    {10, 3, 13, 1},   {13, 1, 17, 2},
    {17, 2, 20, 4},   {20, 4, 21, 8},   {21, 8, 20, 11},  {20, 11, 17, 13}, {17, 13, 6, 13},
    {6, 13, 3, 11},   {3, 11, 2, 8},    {3, 7, 0, 5},     {0, 5, 2, 9},     {19, 5, 22, 4},
    {22, 4, 26, 6},   {26, 6, 26, 10},  {26, 10, 23, 12}, {23, 12, 20, 10}, {20, 10, 19, 5},
    {22, 5, 25, 3},   {25, 3, 26, 5},   {23, 7, 24, 7},   {8, 13, 7, 17},   {7, 17, 10, 17},
    {17, 13, 18, 17}, {18, 17, 21, 17},
};

// The ornament is mirrored about x = 498: the left lozenge spans 464 to 493 and the right one 503
// to 532. Two small diamonds fill the middle. Only the horizontal lines follow kMenuDividerY; the
// shapes have fixed heights around 356, so a new divider height needs new numbers here too.
void draw_menu_divider() {
    const float y = kMenuDividerY;
    // The two rules stop at 458 and 538, which leaves 6 px of air on each side of the lozenges.
    draw_gold_line(kPanelLeft, y, 458.0f, y, 0.76f);
    draw_gold_line(538.0f, y, kPanelLeft + kPanelWidth, y, 0.76f);
    const float left_xs[4] = {493.0f, 480.0f, 464.0f, 480.0f};
    const float right_xs[4] = {503.0f, 516.0f, 532.0f, 516.0f};
    const float lozenge_ys[4] = {356.0f, 347.0f, 356.0f, 365.0f};
    draw_closed_polyline(left_xs, lozenge_ys, 4, kGoldR, kGoldG, kGoldB, 0.76f);
    draw_gold_line(464.0f, y, 493.0f, y, 0.56f);
    draw_closed_polyline(right_xs, lozenge_ys, 4, kGoldR, kGoldG, kGoldB, 0.76f);
    draw_gold_line(503.0f, y, 532.0f, y, 0.56f);
    const float diamond_xs[4] = {498.0f, 503.0f, 498.0f, 493.0f};
    const float upper_ys[4] = {342.0f, 348.0f, 354.0f, 348.0f};
    const float lower_ys[4] = {358.0f, 364.0f, 370.0f, 364.0f};
    draw_closed_polyline(diamond_xs, upper_ys, 4, kGoldR, kGoldG, kGoldB, 0.76f);
    draw_closed_polyline(diamond_xs, lower_ys, 4, kGoldR, kGoldG, kGoldB, 0.76f);
    // Joins the bottom tip of the upper diamond (354) to the top tip of the lower one (358).
    draw_gold_line(498.0f, 354.0f, 498.0f, 358.0f, 0.76f);
}

void draw_play_button() {
    const ScreenRect& r = kMenuPlay;
    const int32_t state = button_state(r);
    draw_primary_button_frame(r.x, r.y, r.w, r.h, state);
    // The inner frame of the highlight, 6 px inside the button.
    const float left = r.x + 6.0f;
    const float top = r.y + 6.0f;
    const float right = r.x + r.w - 6.0f;
    const float low = r.y + r.h - 6.0f;
    // State 1 lights only the top and bottom of the inner frame, state 2 all four sides and
    // brighter; at rest there is no inner frame.
    if (state == 1) {
        gfx_draw_line(left, top, right, top, 0.96f, 0.84f, 0.52f, 0.86f);
        gfx_draw_line(left, low, right, low, 0.96f, 0.84f, 0.52f, 0.7f);
    } else if (state == 2) {
        gfx_draw_line(left, top, right, top, 1.0f, 0.92f, 0.58f, 0.94f);
        gfx_draw_line(left, low, right, low, 1.0f, 0.92f, 0.58f, 0.88f);
        gfx_draw_line(left, top, left, low, 1.0f, 0.92f, 0.58f, 0.78f);
        gfx_draw_line(right, top, right, low, 1.0f, 0.92f, 0.58f, 0.78f);
    }
    constexpr NameKey kPlay = name_key("PLAY");
    if (state == 2) {
        draw_menu_text(kPlay, play_label_x(), kPlayLabelY, 1.0f, 0.98f, 0.88f);
    } else if (state == 1) {
        draw_menu_text(kPlay, play_label_x(), kPlayLabelY, 1.0f, 0.95f, 0.8f);
    } else {
        draw_menu_text(kPlay, play_label_x(), kPlayLabelY, 0.98f, 0.9f, 0.68f);
    }
}

// States 1 and 2 look the same here. The highlight is painted before the label so that the text
// stays on top. Its band is fixed at y 502 to 546 whatever r holds, while the underline follows
// the bottom of r, so moving the buttons vertically means changing the band as well.
void draw_small_button(const ScreenRect& r, int32_t state, NameKey label, float label_x) {
    if (state > 0) {
        gfx_draw_rect(r.x, 502.0f, r.w, 44.0f, 0.12f, 0.22f, 0.16f, 0.24f);
        const float low = r.y + r.h;
        draw_gold_line(r.x, low, r.x + r.w, low, 0.72f);
        draw_heading_text(label, label_x, kSmallButtonLabelY, 1.0f, 0.92f, 0.7f);
    } else {
        draw_heading_text(label, label_x, kSmallButtonLabelY, 0.88f, 0.82f, 0.63f);
    }
}

void draw_button_separator(float x) {
    draw_body_text(name_key("|"), x, kSmallButtonLabelY, 0.72f, 0.66f, 0.47f);
}

}  // namespace

// Each table point is scaled by s and then offset by (x, y), so (x, y) is the grid's top left
// corner and not the sheep's centre. With x 486, y 192 and s 1, the segment {7, 2, 10, 3} runs
// from (493, 194) to (496, 195).
void draw_sheep_ornament(float x, float y, float s, float r, float g, float b, float a) {
    for (const auto& seg : kSheepSegments) {
        const float x1 = x + static_cast<float>(seg[0]) * s;
        const float y1 = y + static_cast<float>(seg[1]) * s;
        const float x2 = x + static_cast<float>(seg[2]) * s;
        const float y2 = y + static_cast<float>(seg[3]) * s;
        gfx_draw_line(x1, y1, x2, y2, r, g, b, a);
    }
}

void draw_menu() {
    draw_screen_background(false);
    draw_gold_line(kPanelLeft, kMenuRuleY, 472.0f, kMenuRuleY, 0.76f);
    draw_gold_line(524.0f, kMenuRuleY, kPanelLeft + kPanelWidth, kMenuRuleY, 0.76f);

    // A zero ref means the sprite is not available, and the line-art sheep is drawn in its place.
    if (app_resources_title_sheep_ornament_sprite_ref != 0) {
        gfx_draw_sprite_centered(app_resources_title_sheep_ornament_sprite_ref, 466.0f, 168.0f, 64.0f, 64.0f, 0,
                                 255);
    } else {
        draw_sheep_ornament(486.0f, 192.0f, 1.0f, kGoldR, kGoldG, kGoldB, 0.82f);
    }

    draw_wordmark_text(name_key("WOLDRUN"), menu_wordmark_x(), kMenuWordmarkY, 0.99f, 0.86f, 0.49f);
    draw_menu_divider();
    draw_play_button();

    // All three states are taken before any of the buttons is drawn.
    const int32_t courses = button_state(kMenuCourses);
    const int32_t settings = button_state(kMenuSettings);
    const int32_t cont = button_state(kMenuContinue);
    draw_small_button(kMenuCourses, courses, name_key("COURSES"), courses_label_x());
    draw_button_separator(417.0f);
    draw_small_button(kMenuSettings, settings, name_key("SETTINGS"), menu_settings_label_x());
    draw_button_separator(577.0f);
    draw_small_button(kMenuContinue, cont, name_key("CONTINUE"), continue_label_x());
}
