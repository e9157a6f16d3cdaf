/*
 * Paints what lies on the field: dragging or sloping surfaces, water, carts with their tracks, and
 * solid blocks. Everything is addressed by slot index, and the drawing functions check it against
 * the array capacity first, so a bad index draws nothing. draw_obstacle picks water, cart or block
 * by kind; the track is a separate call that must come first if the cart is to lie on top of it.
 * The swept extent functions give a cart its whole path of travel, both for drawing the track and
 * for testing whether it is in view.
 */
#include "game/drawing/draw_obstacles.h"

#include "game/drawing/world_view.h"
#include "game/world/camera.h"
#include "game/world/world_model.h"
#include "guest_runtime/maths.h"
#include "guest_runtime/state_globals.h"
#include "guest_runtime/writer/command_writer.h"

namespace {

// Checks against the capacity of the arrays, not the number of slots in use, so an unused slot
// passes.
bool valid_obstacle(int32_t o) { return o >= 0 && o < kv_capacity::app_world_obstacles_x; }
bool valid_surface(int32_t s) { return s >= 0 && s < kv_capacity::app_world_surfaces_x; }

float sign_of(float v) {
    if (v > 0.0f) return 1.0f;
    if (v < 0.0f) return -1.0f;
    return 0.0f;
}

// A reference of 0, from absent art or a variant outside 0..3, tells draw_obstacle to use the
// painted fallback.
int32_t block_sprite(int32_t variant) {
    switch (variant) {
    case 0: return app_resources_obstacle_hay_bales_sprite_ref;
    case 1: return app_resources_obstacle_fieldstone_sprite_ref;
    case 2: return app_resources_obstacle_water_trough_sprite_ref;
    case 3: return app_resources_obstacle_timber_stack_sprite_ref;
    default: return 0;
    }
}

// The kind is tested as well, so that a slide value on anything but a cart does not widen its
// extent.
bool is_cart_along(int32_t o, int32_t slide) {
    return app_world_obstacles_kind[o] == ObstacleKind::cart && app_world_obstacles_slide[o] == slide;
}

}  // namespace

int32_t obstacle_variant(int32_t kind) {
    // The % operator keeps the sign of the kind: -1 gives -1 and is lifted to 3, while 7 gives 3
    // directly.
    const int32_t r = kind % 4;
    return r < 0 ? r + 4 : r;
}

float obstacle_swept_left(int32_t o) {
    // A bad index yields 0 here and in the three functions below, which together make an empty
    // extent at the origin.
    if (!valid_obstacle(o)) return 0.0f;
    return is_cart_along(o, kCartSlideX) ? app_world_obstacles_lo[o] : app_world_obstacles_x[o];
}

float obstacle_swept_top(int32_t o) {
    if (!valid_obstacle(o)) return 0.0f;
    return is_cart_along(o, kCartSlideY) ? app_world_obstacles_lo[o] : app_world_obstacles_y[o];
}

float obstacle_swept_width(int32_t o) {
    if (!valid_obstacle(o)) return 0.0f;
    // lo and hi bound the cart's left edge, so its own width is added to reach the far end. With
    // lo 100, hi 300 and width 60 the track is 260 wide and runs from 100 to 360.
    if (is_cart_along(o, kCartSlideX)) return app_world_obstacles_hi[o] - app_world_obstacles_lo[o] + app_world_obstacles_w[o];
    return app_world_obstacles_w[o];
}

float obstacle_swept_height(int32_t o) {
    if (!valid_obstacle(o)) return 0.0f;
    if (is_cart_along(o, kCartSlideY)) return app_world_obstacles_hi[o] - app_world_obstacles_lo[o] + app_world_obstacles_h[o];
    return app_world_obstacles_h[o];
}

void draw_slope_arrows(int32_t s) {
    if (!valid_surface(s)) return;
    const float x = app_world_surfaces_x[s];
    const float y = app_world_surfaces_y[s];
    const float sx = sign_of(app_world_surfaces_push_x[s]);
    const float sy = sign_of(app_world_surfaces_push_y[s]);
    // One arrow per 56 px cell: 168 by 112 gives 3 columns and 2 rows. The caps hold a huge
    // surface to 140 arrows over its first 784 by 560 px.
    const int32_t columns = min_i32(f32_to_i32_sat(app_world_surfaces_w[s] / 56.0f), 14);
    const int32_t rows = min_i32(f32_to_i32_sat(app_world_surfaces_h[s] / 56.0f), 10);
    for (int32_t r = 0; r < rows; ++r) {
        for (int32_t c = 0; c < columns; ++c) {
            const float cx = x + 28.0f + static_cast<float>(56 * c);
            const float cy = y + 28.0f + static_cast<float>(56 * r);
            const float tip_x = cx + 9.0f * sx;
            const float tip_y = cy + 9.0f * sy;
            const float tail_x = cx - 9.0f * sx;
            const float tail_y = cy - 9.0f * sy;
            // The barbs end 7 px back from the tip and 6 px to either side, along the
            // perpendicular (sy, -sx). For a push towards +x the tip is at cx + 9 and the barbs
            // end at (cx + 2, cy - 6) and (cx + 2, cy + 6).
            const float bx = tip_x - 7.0f * sx;
            const float by = tip_y - 7.0f * sy;
            draw_world_line(tail_x, tail_y, tip_x, tip_y, 0.9f, 0.84f, 0.5f, 0.55f);
            draw_world_line(tip_x, tip_y, bx + 6.0f * sy, by - 6.0f * sx, 0.9f, 0.84f, 0.5f, 0.55f);
            draw_world_line(tip_x, tip_y, bx - 6.0f * sy, by + 6.0f * sx, 0.9f, 0.84f, 0.5f, 0.55f);
        }
    }
}

void draw_surface(int32_t s) {
    if (!valid_surface(s)) return;
    const float x = app_world_surfaces_x[s];
    const float y = app_world_surfaces_y[s];
    const float w = app_world_surfaces_w[s];
    const float h = app_world_surfaces_h[s];
    draw_world_rect(x, y, w, h, 0.2f, 0.25f, 0.18f, 0.3f);
    draw_world_line(x, y, x + w, y, 0.74f, 0.68f, 0.4f, 0.36f);
    draw_world_line(x, y + h, x + w, y + h, 0.74f, 0.68f, 0.4f, 0.36f);
    // A push on either axis makes this a slope, shown by arrows instead of hatching.
    if (app_world_surfaces_push_x[s] != 0.0f || app_world_surfaces_push_y[s] != 0.0f) {
        draw_slope_arrows(s);
        return;
    }
    for (int32_t k = 0; k < 8; ++k) {
        // Strokes start every 22 px and stop before the right edge: a width of 100 admits starts
        // at 14, 36, 58 and 80 but not 102. With eight strokes at most, a wide surface is hatched
        // only in its left part.
        const float px = x + 14.0f + static_cast<float>(22 * k);
        if (!(x + w > px)) continue;
        draw_world_line(px, y + 8.0f, px - 18.0f, y + h - 8.0f, 0.86f, 0.78f, 0.42f, 0.25f);
    }
}

void draw_cart_track(int32_t o) {
    if (!valid_obstacle(o) || app_world_obstacles_kind[o] != ObstacleKind::cart) return;
    // The bed covers the swept extent, so it stays still while the cart moves along it.
    const float l = obstacle_swept_left(o);
    const float t = obstacle_swept_top(o);
    const float w = obstacle_swept_width(o);
    const float h = obstacle_swept_height(o);
    draw_world_rect(l, t, w, h, 0.62f, 0.5f, 0.3f, 0.28f);
    // Rails run along the direction of travel; any slide other than kCartSlideX takes the vertical
    // pair.
    if (app_world_obstacles_slide[o] == kCartSlideX) {
        draw_world_rect(l, t, w, 3.0f, 0.3f, 0.22f, 0.11f, 0.55f);
        draw_world_rect(l, t + h - 3.0f, w, 3.0f, 0.3f, 0.22f, 0.11f, 0.55f);
    } else {
        draw_world_rect(l, t, 3.0f, h, 0.3f, 0.22f, 0.11f, 0.55f);
        draw_world_rect(l + w - 3.0f, t, 3.0f, h, 0.3f, 0.22f, 0.11f, 0.55f);
    }
}

void draw_water(int32_t o) {
    if (!valid_obstacle(o)) return;
    const float x = app_world_obstacles_x[o];
    const float y = app_world_obstacles_y[o];
    const float w = app_world_obstacles_w[o];
    const float h = app_world_obstacles_h[o];
    // Three layers from the outside in: a bank 3 px proud, the water, and a lighter middle inset
    // by 4. Each covers part of the one before, so their order matters.
    draw_world_rect_corners(x - 3.0f, y - 3.0f, w + 6.0f, h + 6.0f, 0.16f, 0.22f, 0.16f, 0.85f);
    draw_world_rect_corners(x, y, w, h, 0.14f, 0.38f, 0.55f, 0.92f);
    draw_world_rect_corners(x + 4.0f, y + 4.0f, w - 8.0f, h - 8.0f, 0.2f, 0.48f, 0.66f, 0.65f);
    for (int32_t k = 0; k < 8; ++k) {
        const float ry = y + 14.0f + static_cast<float>(22 * k);
        // Leaves 8 px clear at the bottom: a height of 80 allows ripples at 14, 36 and 58 but not
        // at 80.
        if (!(y + h - 8.0f > ry)) continue;
        const float rx = x + 14.0f + static_cast<float>(26 * (k % 2));
        draw_world_line(rx, ry, min_f32(rx + 34.0f, x + w - 8.0f), ry, 0.7f, 0.88f, 0.95f, 0.5f);
    }
}

void draw_cart_fallback(int32_t o) {
    if (!valid_obstacle(o)) return;
    const float x = app_world_obstacles_x[o];
    const float y = app_world_obstacles_y[o];
    const float w = app_world_obstacles_w[o];
    const float h = app_world_obstacles_h[o];
    draw_world_rect_corners(x + 4.0f, y + 6.0f, w, h, 0.08f, 0.1f, 0.07f, 0.3f);
    draw_world_rect_corners(x, y, w, h, 0.32f, 0.2f, 0.1f, 0.98f);
    draw_world_rect_corners(x + 4.0f, y + 4.0f, w - 8.0f, h - 8.0f, 0.58f, 0.38f, 0.19f, 0.98f);
    draw_world_rect_corners(x + 8.0f, y + 8.0f, w - 16.0f, h - 16.0f, 0.86f, 0.68f, 0.34f, 0.92f);
    draw_world_rect_corners(x - 3.0f, y - 3.0f, 8.0f, 8.0f, 0.1f, 0.08f, 0.06f, 0.95f);
    draw_world_rect_corners(x + w - 5.0f, y - 3.0f, 8.0f, 8.0f, 0.1f, 0.08f, 0.06f, 0.95f);
    draw_world_rect_corners(x - 3.0f, y + h - 5.0f, 8.0f, 8.0f, 0.1f, 0.08f, 0.06f, 0.95f);
    draw_world_rect_corners(x + w - 5.0f, y + h - 5.0f, 8.0f, 8.0f, 0.1f, 0.08f, 0.06f, 0.95f);
}

void draw_obstacle_fallback(int32_t o, int32_t variant) {
    if (!valid_obstacle(o)) return;
    const float x = app_world_obstacles_x[o];
    const float y = app_world_obstacles_y[o];
    const float w = app_world_obstacles_w[o];
    const float h = app_world_obstacles_h[o];
    draw_world_rect_corners(x + 4.0f, y + 6.0f, w, h, 0.08f, 0.1f, 0.07f, 0.3f);
    // variant must already be reduced to 0..3: a raw kind of 4 would land in the timber default
    // instead of the hay bales.
    switch (variant) {
    case 0:  // hay bales
        draw_world_rect_corners(x, y, w, h, 0.68f, 0.48f, 0.2f, 0.98f);
        draw_world_rect_corners(x + 5.0f, y + 5.0f, w - 10.0f, 0.42f * h, 0.88f, 0.69f, 0.34f, 0.82f);
        draw_world_rect_corners(x + 7.0f, y + 0.58f * h, w - 14.0f, 5.0f, 0.48f, 0.31f, 0.12f, 0.76f);
        draw_world_line(x + 8.0f, y + 0.32f * h, x + w - 8.0f, y + 0.3f * h, 0.98f, 0.82f, 0.46f, 0.72f);
        break;
    case 1:  // fieldstone
        draw_world_rect_corners(x, y, w, h, 0.31f, 0.32f, 0.27f, 0.98f);
        draw_world_rect_corners(x + 4.0f, y + 5.0f, 0.46f * w, 0.3f * h, 0.5f, 0.48f, 0.37f, 0.92f);
        draw_world_rect_corners(x + 0.53f * w, y + 8.0f, 0.38f * w, 0.25f * h, 0.4f, 0.42f, 0.34f, 0.92f);
        draw_world_rect_corners(x + 8.0f, y + 0.5f * h, 0.36f * w, 0.28f * h, 0.23f, 0.27f, 0.24f, 0.94f);
        draw_world_rect_corners(x + 0.46f * w, y + 0.57f * h, 0.45f * w, 0.3f * h, 0.35f, 0.36f, 0.3f, 0.94f);
        draw_world_line(x + 4.0f, y + h - 6.0f, x + w - 5.0f, y + h - 7.0f, 0.68f, 0.65f, 0.48f, 0.6f);
        break;
    case 2:  // water trough
        draw_world_rect_corners(x, y, w, h, 0.3f, 0.34f, 0.31f, 0.98f);
        draw_world_rect_corners(x + 5.0f, y + 5.0f, w - 10.0f, h - 10.0f, 0.1f, 0.18f, 0.17f, 0.96f);
        draw_world_rect_corners(x + 9.0f, y + 8.0f, w - 18.0f, h - 16.0f, 0.12f, 0.3f, 0.3f, 0.88f);
        draw_world_line(x + 5.0f, y + 5.0f, x + w - 5.0f, y + 5.0f, 0.7f, 0.72f, 0.62f, 0.78f);
        break;
    default:  // timber stack
        draw_world_rect_corners(x, y, w, h, 0.35f, 0.2f, 0.1f, 0.98f);
        draw_world_rect_corners(x + 5.0f, y + 5.0f, w - 10.0f, 0.3f * h, 0.61f, 0.38f, 0.18f, 0.92f);
        draw_world_rect_corners(x + 5.0f, y + 0.42f * h, w - 10.0f, 0.24f * h, 0.48f, 0.28f, 0.13f, 0.92f);
        draw_world_rect_corners(x + 5.0f, y + 0.72f * h, w - 10.0f, 5.0f, 0.24f, 0.13f, 0.07f, 0.82f);
        draw_world_line(x + 7.0f, y + 8.0f, x + w - 7.0f, y + 8.0f, 0.83f, 0.59f, 0.31f, 0.62f);
        break;
    }
}

void draw_obstacle(int32_t o) {
    if (!valid_obstacle(o)) return;
    const int32_t kind = app_world_obstacles_kind[o];
    // Water and carts are picked off before the kind is reduced, because the reduction would turn
    // them into one of the four block variants.
    if (kind == ObstacleKind::water) {
        draw_water(o);
        return;
    }
    if (kind == ObstacleKind::cart) {
        draw_cart_fallback(o);
        return;
    }
    const int32_t variant = obstacle_variant(kind);
    const int32_t sprite = block_sprite(variant);
    if (sprite == 0) {
        draw_obstacle_fallback(o, variant);
        return;
    }
    const float x = app_world_obstacles_x[o];
    const float y = app_world_obstacles_y[o];
    const float w = app_world_obstacles_w[o];
    const float h = app_world_obstacles_h[o];
    // The art is drawn lengthwise, 2 px proud of the block on every side, and
    // turned upright about its centre for a block taller than it is wide.
    const float long_side = max_f32(w, h) + 4.0f;
    const float short_side = min_f32(w, h) + 4.0f;
    // Centres the lengthwise art on the block. A 40 by 100 block at the origin gives 104 by 44 at
    // (-32, 28); turned by 90 degrees about (20, 50) it covers (-2, -2) to (42, 102).
    const float left = x + w / 2.0f - long_side / 2.0f;
    const float top = y + h / 2.0f - short_side / 2.0f;
    const float sx = world_to_screen_x(left);
    const float sy = world_to_screen_y(top);
    gfx_draw_sprite_centered(sprite, sx, sy, world_to_screen_x(left + long_side) - sx,
                             world_to_screen_y(top + short_side) - sy, w >= h ? 0 : 90, 255);
}
