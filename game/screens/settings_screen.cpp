/*
 * Draws the whole settings screen in one pass: an unveiled backdrop, the title between two
 * dividers, then the guidance toggle and BACK. Each button's pointer state is read once and passed
 * both to its frame and to its labels, so the whole button lights up together. Frames come before
 * their texts because later drawing lands on top. Nothing here changes the setting;
 * app_ui_guidance only picks between the ON and OFF labels.
 */
#include "game/screens/settings_screen.h"

#include <cstdint>

#include "game/ui/fonts.h"
#include "game/ui/screen_art.h"
#include "game/ui/screen_layout.h"
#include "guest_runtime/state_globals.h"
#include "guest_runtime/writer/command_writer.h"

namespace {

struct Rgba {
    float r, g, b, a;
};
struct Rgb {
    float r, g, b;
};

// Colours of a text by button state: idle, hover, pressed.
struct StateColours {
    Rgb by_state[3];
    // Any state other than 1 or 2 reads as idle, so the index cannot leave the table.
    const Rgb& operator[](int32_t state) const { return by_state[state == 2 ? 2 : state == 1 ? 1 : 0]; }
};

// The two framed buttons of this screen differ only in these values.
struct SettingsButton {
    ScreenRect rect;
    // Opacity of the dark base fill, which is laid down in every state.
    float fill_alpha;
    Rgba hover_fill;
    Rgba pressed_fill;
    // No alpha is kept for a pressed top edge: draw_settings_button uses 0.98 for both buttons.
    float idle_top_alpha;
    float hover_top_alpha;
    float idle_bottom_alpha;
};

constexpr SettingsButton kToggle = {kSettingsGuidance, 0.44f, {0.08f, 0.2f, 0.13f, 0.68f},
                                    {0.14f, 0.3f, 0.19f, 0.84f}, 0.7f, 0.9f, 0.48f};
constexpr SettingsButton kBack = {kSettingsBack, 0.24f,
                                  {0.07f, 0.18f, 0.12f, 0.62f}, {0.12f, 0.28f, 0.17f, 0.78f},
                                  0.76f, 0.92f, 0.52f};

// The divider at y; its diamond runs (491, y), (498, first), (505, y),
// (498, second), so the two dividers trace their diamonds in opposite turns.
void draw_divider(float y, float first, float second) {
    // The line breaks from 478 to 518 around the diamond's centre, 498, leaving 13 px on each side
    // of the diamond, which spans 491 to 505.
    draw_gold_line(kPanelLeft, y, 478.0f, y, 0.76f);
    draw_gold_line(518.0f, y, kPanelLeft + kPanelWidth, y, 0.76f);
    const float xs[4] = {491.0f, 498.0f, 505.0f, 498.0f};
    const float ys[4] = {y, first, y, second};
    draw_closed_polyline(xs, ys, 4, kGoldR, kGoldG, kGoldB, 0.76f);
}

void draw_settings_button(const SettingsButton& k, int32_t state) {
    const ScreenRect& b = k.rect;
    const float right = b.x + b.w;
    const float low = b.y + b.h;
    // The inner lines sit 8 px in from the sides, 7 px in from top and bottom.
    const float inner_left = b.x + 8.0f;
    const float inner_right = right - 8.0f;
    const float inner_top = b.y + 7.0f;
    // 73 is 80 - 7, so the 7 px bottom margin holds for a button 80 px high.
    const float inner_low = b.y + 73.0f;

    gfx_draw_rect(b.x, b.y, b.w, b.h, 0.025f, 0.055f, 0.05f, k.fill_alpha);
    // The hover or pressed fill goes over the base fill rather than replacing it; idle adds
    // nothing.
    if (state == 1) {
        gfx_draw_rect(b.x, b.y, b.w, b.h, k.hover_fill.r, k.hover_fill.g, k.hover_fill.b, k.hover_fill.a);
    } else if (state == 2) {
        gfx_draw_rect(b.x, b.y, b.w, b.h, k.pressed_fill.r, k.pressed_fill.g, k.pressed_fill.b,
                      k.pressed_fill.a);
    }
    // Feedback grows with the state: idle has no inner line, hover gains the upper one, pressed
    // gains both.
    if (state == 1) {
        gfx_draw_line(b.x, b.y, right, b.y, 0.98f, 0.78f, 0.36f, k.hover_top_alpha);
        gfx_draw_line(inner_left, inner_top, inner_right, inner_top, 0.96f, 0.78f, 0.4f, 0.62f);
    } else if (state == 2) {
        gfx_draw_line(b.x, b.y, right, b.y, 1.0f, 0.9f, 0.52f, 0.98f);
        gfx_draw_line(inner_left, inner_top, inner_right, inner_top, 1.0f, 0.88f, 0.46f, 0.84f);
        gfx_draw_line(inner_left, inner_low, inner_right, inner_low, 0.98f, 0.84f, 0.42f, 0.72f);
    } else {
        draw_gold_line(b.x, b.y, right, b.y, k.idle_top_alpha);
    }
    // The bottom edge stays gold in every state; hover and pressed share one alpha.
    draw_gold_line(b.x, low, right, low, state > 0 ? 0.82f : k.idle_bottom_alpha);
    if (state == 2) {
        gfx_draw_line(b.x, b.y, b.x, low, 0.99f, 0.88f, 0.48f, 0.86f);
        gfx_draw_line(right, b.y, right, low, 0.99f, 0.88f, 0.48f, 0.86f);
    }
}

void draw_state_text(NameKey text, float x, float y, const StateColours& colours, int32_t state) {
    const Rgb& c = colours[state];
    draw_body_text(text, x, y, c.r, c.g, c.b);
}

constexpr StateColours kGuidanceColours = {{{0.92f, 0.86f, 0.68f}, {1.0f, 0.94f, 0.74f}, {1.0f, 0.98f, 0.86f}}};
constexpr StateColours kTutorialColours = {{{0.62f, 0.72f, 0.64f}, {0.68f, 0.8f, 0.68f}, {0.74f, 0.86f, 0.72f}}};
constexpr StateColours kOnColours = {{{0.98f, 0.86f, 0.49f}, {1.0f, 0.92f, 0.58f}, {1.0f, 0.96f, 0.68f}}};
constexpr StateColours kOffColours = {{{0.6f, 0.66f, 0.6f}, {0.72f, 0.78f, 0.66f}, {0.8f, 0.84f, 0.72f}}};
constexpr StateColours kBackColours = {{{0.88f, 0.82f, 0.63f}, {0.98f, 0.9f, 0.68f}, {1.0f, 0.95f, 0.78f}}};
constexpr StateColours kHintColours = {{{0.62f, 0.72f, 0.64f}, {0.68f, 0.8f, 0.68f}, {0.74f, 0.86f, 0.72f}}};

}  // namespace

void draw_settings() {
    draw_screen_background(false);
    draw_divider(kSettingsTopDividerY, 129.0f, 143.0f);
    draw_title_text(name_key("SETTINGS"), settings_title_x(), kSettingsTitleY, 0.99f, 0.86f, 0.49f);
    draw_divider(kSettingsLowDividerY, 257.0f, 243.0f);

    const int32_t d = button_state(kToggle.rect);
    draw_settings_button(kToggle, d);
    draw_state_text(name_key("GUIDANCE"), settings_guidance_x(), kGuidanceLabelY, kGuidanceColours, d);
    draw_state_text(name_key("TUTORIAL TIPS"), settings_tutorial_x(), kTutorialLabelY, kTutorialColours, d);
    // Both words use the label height of GUIDANCE, but each has its own x because their widths
    // differ.
    if (app_ui_guidance != 0) {
        draw_state_text(name_key("ON"), settings_on_x(), kGuidanceLabelY, kOnColours, d);
    } else {
        draw_state_text(name_key("OFF"), settings_off_x(), kGuidanceLabelY, kOffColours, d);
    }

    const int32_t r = button_state(kBack.rect);
    draw_settings_button(kBack, r);
    // BACK is drawn in the heading font, which draw_state_text does not offer, so its colour is
    // looked up here.
    const Rgb& back = kBackColours[r];
    draw_heading_text(name_key("BACK"), settings_back_label_x(), kSettingsBackLabelY, back.r, back.g, back.b);
    // The hint shares BACK's state, so pointing at the button brightens it too.
    draw_state_text(name_key("ESC BACK"), settings_hint_x(), 478.0f, kHintColours, r);
}
