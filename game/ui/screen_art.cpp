/*
 * Draws the pieces the screens share, such as backdrops, frames, diamonds and the border, and
 * tells how the pointer stands to a button. The shapes are built from lines and filled rectangles,
 * and later calls land on top of earlier ones, so fills come before their edges. button_state
 * turns the shared input globals into 0 idle, 1 hover or 2 pressed, the codes
 * draw_primary_button_frame expects.
 */
#include "game/ui/screen_art.h"

#include "game/ui/screen_layout.h"
#include "guest_runtime/state_globals.h"
#include "guest_runtime/writer/command_writer.h"

void draw_gold_line(float x1, float y1, float x2, float y2, float a) {
    gfx_draw_line(x1, y1, x2, y2, kGoldR, kGoldG, kGoldB, a);
}

void draw_closed_polyline(const float* xs, const float* ys, int32_t n, float r, float g, float b,
                          float a) {
    for (int32_t i = 0; i < n; ++i) {
        // The last point joins back to the first: for n = 4 the lines run 0-1, 1-2, 2-3, 3-0.
        const int32_t j = i + 1 < n ? i + 1 : 0;
        gfx_draw_line(xs[i], ys[i], xs[j], ys[j], r, g, b, a);
    }
}

void draw_top_diamond(float cx, float y, float r, float g, float b, float a) {
    const float xs[4] = {cx - 6.0f, cx, cx + 6.0f, cx};
    const float ys[4] = {y, y - 6.0f, y, y + 6.0f};
    draw_closed_polyline(xs, ys, 4, r, g, b, a);
}

void draw_panel_top_edge(float left, float right, float y, float r, float g, float b, float a) {
    // The edge is open from 780 to 820; the diamond fills 794 to 806, so left and right should lie
    // outside that gap.
    gfx_draw_line(left, y, 780.0f, y, r, g, b, a);
    gfx_draw_line(820.0f, y, right, y, r, g, b, a);
    draw_top_diamond(800.0f, y, r, g, b, a);
}

void draw_screen_background(bool veil) {
    // Without the title art a plain opaque fill covers the view, and veil has no effect.
    if (app_resources_title_art_sprite_ref != 0) {
        gfx_draw_sprite_centered(app_resources_title_art_sprite_ref, kView.x, kView.y, kView.w, kView.h, 0, 255);
        if (veil) gfx_draw_rect(kView.x, kView.y, kView.w, kView.h, 0.02f, 0.05f, 0.04f, 0.24f);
    } else {
        gfx_draw_rect(kView.x, kView.y, kView.w, kView.h, 0.035f, 0.07f, 0.065f, 1.0f);
    }
}

void draw_primary_button_frame(float x, float y, float w, float h, int32_t state) {
    float r = kGoldR, g = kGoldG, b = kGoldB;
    float top = 0.9f, bottom = 0.82f, sides = 0.66f;
    if (state == 2) {
        gfx_draw_rect(x, y, w, h, 0.22f, 0.44f, 0.28f, 0.94f);
        r = 1.0f, g = 0.94f, b = 0.62f;
        top = 1.0f, bottom = 1.0f, sides = 0.98f;
    } else if (state == 1) {
        gfx_draw_rect(x, y, w, h, 0.12f, 0.3f, 0.21f, 0.82f);
        r = 0.99f, g = 0.86f, b = 0.5f;
        top = 0.98f, bottom = 0.98f, sides = 0.94f;
    } else {
        gfx_draw_rect(x, y, w, h, 0.025f, 0.055f, 0.05f, 0.34f);
    }
    const float right = x + w;
    const float low = y + h;
    gfx_draw_line(x, y, right, y, r, g, b, top);
    gfx_draw_line(x, low, right, low, r, g, b, bottom);
    gfx_draw_line(x, y, x, low, r, g, b, sides);
    gfx_draw_line(right, y, right, low, r, g, b, sides);
}

void draw_frame_border() {
    const float r = 0.015f, g = 0.035f, b = 0.03f, a = 0.96f;
    // An 8 px dark band around the view with a gold line on its inner edge.
    constexpr float kBand = 8.0f;
    const float right = kView.w - kBand;
    const float low = kView.h - kBand;
    // The side strips stop short of the top and bottom ones, so no corner is painted twice with a
    // translucent colour.
    const float side_h = kView.h - 2.0f * kBand;
    gfx_draw_rect(0.0f, 0.0f, kView.w, kBand, r, g, b, a);
    gfx_draw_rect(0.0f, low, kView.w, kBand, r, g, b, a);
    gfx_draw_rect(0.0f, kBand, kBand, side_h, r, g, b, a);
    gfx_draw_rect(right, kBand, kBand, side_h, r, g, b, a);
    gfx_draw_line(kBand, kBand, right, kBand, 0.68f, 0.52f, 0.27f, 0.68f);
    gfx_draw_line(kBand, low, right, low, 0.68f, 0.52f, 0.27f, 0.68f);
    gfx_draw_line(kBand, kBand, kBand, low, 0.68f, 0.52f, 0.27f, 0.56f);
    gfx_draw_line(right, kBand, right, low, 0.68f, 0.52f, 0.27f, 0.56f);
}

int32_t button_state(float x, float y, float w, float h) {
    const bool inside = point_in_rect(app_input_x, app_input_y, x, y, w, h);
    // Pressed is tested first and does not need app_ui_hover_ready. Only the current position
    // counts, so a pointer held down and dragged in also reads as pressed.
    if (app_input_down != 0 && inside) return 2;
    if (app_ui_hover_ready != 0 && inside) return 1;
    return 0;
}
