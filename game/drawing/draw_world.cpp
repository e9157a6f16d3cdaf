/*
 * Paints the field from the ground up: terrain, wear decals, surfaces, goal tints and walls,
 * fences, obstacles and last the pressure plates, so that later layers lie over earlier ones.
 * draw_world runs that sequence, skips what is out of view and keeps the render counters.
 * draw_goals is a separate pass for the name, state word and hold bar of each goal. Decals get
 * their size, angle and opacity from seeds instead of stored data. Where an art reference is 0,
 * rectangles and lines are painted in its place.
 */
#include "game/drawing/draw_world.h"

#include "game/drawing/draw_fences.h"
#include "game/drawing/draw_obstacles.h"
#include "game/drawing/world_view.h"
#include "game/ui/fonts.h"
#include "game/world/camera.h"
#include "game/world/world_model.h"
#include "guest_runtime/maths.h"
#include "guest_runtime/state_globals.h"
#include "guest_runtime/writer/command_writer.h"
#include "host/guest_api/name_key.h"

namespace {

constexpr float kTileSize = 1024.0f;

// Remainder in 0..m-1 whatever the sign of v. The seeds below are
// non-negative on every real course, where this is the plain remainder.
int32_t remainder_nonneg(int32_t v, int32_t m) {
    const int32_t r = v % m;
    return r < 0 ? r + m : r;
}

// A sprite stretched over the screen rectangle of the world corners
// (x, y) and (x + w, y + h).
void draw_world_sprite_corners(int32_t sprite, float x, float y, float w, float h, int32_t rotation,
                               int32_t alpha) {
    // The far corner is converted too and the size is the difference, so adjoining ground tiles
    // share a screen edge.
    const float sx = world_to_screen_x(x);
    const float sy = world_to_screen_y(y);
    gfx_draw_sprite_centered(sprite, sx, sy, world_to_screen_x(x + w) - sx,
                             world_to_screen_y(y + h) - sy, rotation, alpha);
}

void draw_grazing_patch_fallback(float x, float y, float w, float h, int32_t alpha) {
    // Alpha arrives as a byte and scales every opacity below; 102 multiplies them by 0.4. The
    // fixed insets need room: the smallest goal patch, 150 by 80 at scale 0.88, is 132 by 70.4 and
    // leaves the first rectangle 96 by 20.4.
    const float m = static_cast<float>(alpha) / 255.0f;
    draw_world_rect_corners(x + 18.0f, y + 25.0f, w - 36.0f, h - 50.0f, 0.19f, 0.15f, 0.08f, 0.36f * m);
    draw_world_rect_corners(x + 34.0f, y + 15.0f, w - 68.0f, h - 30.0f, 0.28f, 0.22f, 0.11f, 0.26f * m);
    draw_world_line(x + 12.0f, y + 0.48f * h, x + w - 12.0f, y + 0.42f * h, 0.33f, 0.28f, 0.14f, 0.72f * m);
    draw_world_line(x + 26.0f, y + 0.67f * h, x + w - 26.0f, y + 0.59f * h, 0.35f, 0.29f, 0.15f, 0.5f * m);
}

void draw_hoof_track_fallback(float x, float y, float w, float h, int32_t alpha) {
    const float m = static_cast<float>(alpha) / 255.0f;
    draw_world_line(x + 8.0f, y + 0.46f * h, x + w - 8.0f, y + 0.54f * h, 0.31f, 0.24f, 0.12f, 0.7f * m);
    draw_world_line(x + 8.0f, y + 0.64f * h, x + w - 8.0f, y + 0.52f * h, 0.35f, 0.27f, 0.13f, 0.58f * m);
    for (int32_t i = 0; i < 4; ++i) {
        // Prints stand 23 px apart and swap rows with p: pair 0 sits at heights 8 and 26, pair 1
        // at 28 and 10. The last ends at x + 100, inside the 105.6 px of the smallest track (120
        // at scale 0.88).
        const float px = x + 18.0f + static_cast<float>(23 * i);
        const float p = static_cast<float>(i % 2);
        draw_world_rect_corners(px, y + 8.0f + 20.0f * p, 9.0f, 5.0f, 0.23f, 0.18f, 0.09f, 0.74f * m);
        draw_world_rect_corners(px + 5.0f, y + 26.0f - 16.0f * p, 8.0f, 5.0f, 0.24f, 0.18f, 0.09f, 0.7f * m);
    }
}

// A grazing patch over the world rect (x, y, w, h), scaled about its centre.
void draw_grazing_patch(float x, float y, float w, float h, int32_t rotation, int32_t alpha) {
    if (!world_rect_visible(x, y, w, h)) return;
    if (app_resources_wear_grazing_patch_sprite_ref != 0) {
        draw_world_sprite_corners(app_resources_wear_grazing_patch_sprite_ref, x, y, w, h, rotation, alpha);
    } else {
        // The painted version takes no rotation, so patches without art all lie the same way.
        draw_grazing_patch_fallback(x, y, w, h, alpha);
    }
}

// Four sizes, 0.88, 0.93, 0.98 and 1.03, picked by seed mod 4; a seed of 15 gives 1.03.
float decal_scale(int32_t seed) { return 0.88f + static_cast<float>(remainder_nonneg(seed, 4)) * 0.05f; }

struct GoalColor {
    float r, g, b;
};

GoalColor goal_color(int32_t kind) {
    if (kind == GoalKind::pasture) return {0.33f, 0.78f, 0.48f};
    if (kind == GoalKind::barn) return {0.76f, 0.44f, 0.32f};
    return {0.9f, 0.68f, 0.28f};  // pens and any other kind
}

void draw_goal_tint(int32_t g) {
    const float x = app_world_goals_x[g];
    const float y = app_world_goals_y[g];
    const float w = app_world_goals_w[g];
    const float h = app_world_goals_h[g];
    const int32_t kind = app_world_goals_kind[g];
    const int32_t phase = app_world_goals_phase[g];
    const GoalColor c = goal_color(kind);
    const float r = c.r, gr = c.g, b = c.b;
    draw_world_rect(x, y, w, h, r, gr, b, goal_tint_alpha(phase));
    draw_world_rect(x + 8.0f, y + 8.0f, w - 16.0f, h - 16.0f, r, gr, b, goal_inner_tint_alpha(phase));
    // Walled goals get their border from draw_pen; only open ones need the outline that follows.
    if (goal_has_walls(kind)) {
        draw_pen(g, 228);
        return;
    }
    draw_world_line(x, y, x + w, y, r, gr, b, 0.42f);
    draw_world_line(x + w, y, x + w, y + h, r, gr, b, 0.42f);
    draw_world_line(x, y + h, x + w, y + h, r, gr, b, 0.42f);
    draw_world_line(x, y, x, y + h, r, gr, b, 0.34f);
}

}  // namespace

int32_t terrain_tile_columns() {
    // Saturated before the + 1 so that an enormous restored width still
    // lands on the cap instead of overflowing.
    const int32_t whole = f32_to_i32_sat(world_width_or_default() / kTileSize);
    // The + 1 covers a partly filled last tile. An exact width of 2048 gives 2 + 1 = 3 columns,
    // the third lying past the field. The lower bound keeps one column even for a negative width.
    return whole >= 32 ? 32 : clamp_i32(whole + 1, 1, 32);
}

// Same rule as the columns but with a cap of 16, so draw_terrain tests at most 512 tiles.
int32_t terrain_tile_rows() {
    const int32_t whole = f32_to_i32_sat(world_height_or_default() / kTileSize);
    return whole >= 16 ? 16 : clamp_i32(whole + 1, 1, 16);
}

int32_t grazing_patch_count() { return clamp_i32(app_world_spawn_block_count, 0, 3); }

float goal_tint_alpha(int32_t phase) {
    // Phase 1, labelled HOLD by draw_goal, is tinted strongest; phase 2, SECURED, drops back near
    // the resting level that all other phases share.
    if (phase == 1) return 0.2f;
    if (phase == 2) return 0.12f;
    return 0.1f;
}

float goal_inner_tint_alpha(int32_t phase) {
    if (phase == 1) return 0.07f;
    if (phase == 2) return 0.04f;
    return 0.03f;
}

// Leaves 8 px on each side; a goal 16 px wide or less gives 0, which draw_goal takes as no panel.
float goal_label_panel_width(float w) { return max_f32(0.0f, w - 16.0f); }

float goal_label_panel_height(float h) {
    if (h - 16.0f <= 0.0f) return 0.0f;
    // A height of 30 gives 14; from 40 up the panel stays at 24.
    return min_f32(24.0f, h - 16.0f);
}

float goal_hold_bar_width(float w) { return max_f32(0.0f, w - 24.0f); }

void draw_terrain() {
    const int32_t columns = terrain_tile_columns();
    const int32_t rows = terrain_tile_rows();
    app_render_terrain_tiles_drawn = 0;
    const int32_t pasture = app_resources_pasture_art_sprite_ref;
    // This edge moves with the camera. The fills that start here are kCameraViewHeight - sy92
    // tall, so they still end at the bottom of the view when sy92 is negative.
    const float sy92 = world_to_screen_y(92.0f);
    if (pasture != 0) {
        for (int32_t i = 0; i < columns; ++i) {
            for (int32_t j = 0; j < rows; ++j) {
                const float tx = kTileSize * static_cast<float>(i);
                const float ty = kTileSize * static_cast<float>(j);
                if (!world_rect_visible(tx, ty, kTileSize, kTileSize)) continue;
                draw_world_sprite_corners(pasture, tx, ty, kTileSize, kTileSize, 0, 255);
                app_render_terrain_tiles_drawn += 1;
            }
        }
        gfx_draw_rect(0.0f, 0.0f, kCameraViewWidth, kCameraViewHeight, 0.04f, 0.1f, 0.07f, 0.22f);
    } else {
        const float sx32 = world_to_screen_x(32.0f);
        const float sx64 = world_to_screen_x(64.0f);
        const float sy126 = world_to_screen_y(126.0f);
        gfx_draw_rect(0.0f, 0.0f, kCameraViewWidth, kCameraViewHeight, 0.055f, 0.08f, 0.07f, 1.0f);
        gfx_draw_rect(0.0f, sy92, kCameraViewWidth, kCameraViewHeight - sy92, 0.18f, 0.33f, 0.2f, 1.0f);
        gfx_draw_rect(sx32, sy126, kCameraViewWidth - sx64, kCameraViewHeight - sy126, 0.23f, 0.42f, 0.25f, 1.0f);
    }
    // Applied in both branches, so the ground below world height 92 is darkened with or without
    // the art.
    gfx_draw_rect(0.0f, sy92, kCameraViewWidth, kCameraViewHeight - sy92, 0.08f, 0.17f, 0.14f, 0.44f);
}

void draw_wear_decals() {
    const float world_w = world_width_or_default();
    const float world_h = world_height_or_default();
    // The seeds below use only the level and the slot, so a decal looks the same from frame to
    // frame.
    const int32_t level = app_world_level_index;
    const int32_t patches = grazing_patch_count();
    for (int32_t i = 0; i < patches; ++i) {
        // Held to at least 1 because the count is divided by it below.
        const int32_t cols = max_i32(1, app_world_spawn_blocks_cols[i]);
        const int32_t count = app_world_spawn_blocks_count[i];
        // Ceiling division; C++ truncates towards zero, which is already the
        // ceiling for a negative quotient.
        const int32_t rows = count / cols + ((count % cols) > 0 ? 1 : 0);
        // The block spans from its first sheep to its last, hence the minus 1: 10 sheep in 4
        // columns make 3 rows and a span of 102 by 62. Margins and minimum sizes turn that into a
        // patch of 260 by 152.
        const float span_x = static_cast<float>(cols - 1) * 34.0f;
        const float span_y = (static_cast<float>(rows) - 1.0f) * 31.0f;
        const float big_w = min_f32(max_f32(260.0f, span_x + 110.0f), world_w);
        const float big_h = min_f32(max_f32(140.0f, span_y + 90.0f), world_h);
        // Centres the patch on the block, then pushes it inside the field. The min with world_w
        // above keeps the upper limit from falling below 0.
        const float left = clamp_f32(app_world_spawn_blocks_x[i] + span_x / 2.0f - big_w / 2.0f, 0.0f, world_w - big_w);
        const float top = clamp_f32(app_world_spawn_blocks_y[i] + span_y / 2.0f - big_h / 2.0f, 0.0f, world_h - big_h);
        // Level 2, block 1 gives seed 15: scale 1.03, alpha 3 * 6 + 92 = 110 and angle (29 * 15 +
        // 11) mod 360 = 86. The wrapping arithmetic keeps a large level from overflowing.
        const int32_t seed = wrap_add_i32(i, wrap_mul_i32(7, level));
        const float k = decal_scale(seed);
        const int32_t alpha = remainder_nonneg(seed, 4) * 6 + 92;
        const int32_t angle = remainder_nonneg(wrap_add_i32(wrap_mul_i32(29, seed), 11), 360);
        const float w = big_w * k;
        const float h = big_h * k;
        // Adding half the size difference keeps the centre in place: a width of 260 at 0.88 is
        // 228.8, moved in by 15.6.
        draw_grazing_patch(left + (big_w - w) / 2.0f, top + (big_h - h) / 2.0f, w, h, angle, alpha);
    }

    // Only the first three goals get a decal. patches is at most 3, so 6 - patches is at least 3
    // and does not lower that number.
    const int32_t goal_decals = min_i32(clamp_i32(app_world_goal_count, 0, 3), 6 - patches);
    for (int32_t i = 0; i < goal_decals; ++i) {
        const float gx = app_world_goals_x[i];
        const float gy = app_world_goals_y[i];
        const float gw = app_world_goals_w[i];
        const float gh = app_world_goals_h[i];
        const bool walled = goal_has_walls(app_world_goals_kind[i]);
        float big_x, big_y, big_w, big_h;
        if (walled) {
            // Trodden ground in front of the gate in the left wall.
            big_x = gx - 126.0f;
            big_y = (gy + gh / 2.0f) - 24.0f;
            // The track spans gx - 126 to gx - 6 before scaling; even at 1.03 it is 123.6 wide and
            // stops 4.2 px short of the wall.
            big_w = 120.0f;
            big_h = 48.0f;
        } else {
            big_x = gx + gw / 2.0f - 75.0f;
            big_y = gy + gh / 2.0f - 40.0f;
            big_w = 150.0f;
            big_h = 80.0f;
        }
        // Level 2, goal 1 gives 22 + 7 + 31 = 60, hence scale 0.88 and alpha 58.
        const int32_t seed = wrap_add_i32(wrap_add_i32(wrap_mul_i32(11, level), 7 * i), 31);
        const float k = decal_scale(seed);
        const int32_t alpha = remainder_nonneg(seed, 4) * 6 + 58;
        const float w = big_w * k;
        const float h = big_h * k;
        const float x = big_x + (big_w - w) / 2.0f;
        const float y = big_y + (big_h - h) / 2.0f;
        if (!walled) {
            draw_grazing_patch(x, y, w, h, remainder_nonneg(wrap_add_i32(wrap_mul_i32(29, seed), 11), 360), alpha);
            continue;
        }
        // draw_grazing_patch makes this test itself; the track branch needs its own.
        if (!world_rect_visible(x, y, w, h)) continue;
        if (app_resources_wear_hoof_track_sprite_ref != 0) {
            // The tilt stays within -5 to 5 degrees, so the track keeps pointing at the gate; seed
            // 60 gives 5 - 5 = 0.
            draw_world_sprite_corners(app_resources_wear_hoof_track_sprite_ref, x, y, w, h,
                                      remainder_nonneg(seed, 11) - 5, alpha);
        } else {
            draw_hoof_track_fallback(x, y, w, h, alpha);
        }
    }
}

void draw_world() {
    draw_terrain();
    draw_wear_decals();
    // Considered counts every slot the loops visit, drawn only those that pass the visibility
    // test. The plates at the end enter neither count here.
    app_render_world_objects_considered = 0;
    app_render_world_objects_drawn = 0;

    const int32_t surfaces = world_surface_limit();
    for (int32_t i = 0; i < surfaces; ++i) {
        app_render_world_objects_considered += 1;
        if (!world_rect_visible(app_world_surfaces_x[i], app_world_surfaces_y[i], app_world_surfaces_w[i],
                                app_world_surfaces_h[i])) {
            continue;
        }
        app_render_world_objects_drawn += 1;
        draw_surface(i);
    }

    const int32_t goals = world_goal_limit();
    for (int32_t i = 0; i < goals; ++i) {
        app_render_world_objects_considered += 1;
        if (!world_rect_visible(app_world_goals_x[i], app_world_goals_y[i], app_world_goals_w[i],
                                app_world_goals_h[i])) {
            continue;
        }
        app_render_world_objects_drawn += 1;
        draw_goal_tint(i);
    }

    const int32_t fences = world_fence_limit();
    for (int32_t i = 0; i < fences; ++i) {
        app_render_world_objects_considered += 1;
        const float x1 = app_world_fences_x1[i];
        const float y1 = app_world_fences_y1[i];
        const float x2 = app_world_fences_x2[i];
        const float y2 = app_world_fences_y2[i];
        // Grown by half a post so that a post poking into the view still draws.
        if (!world_rect_visible(min_f32(x1, x2) - 12.0f, min_f32(y1, y2) - 12.0f, abs_f32(x2 - x1) + 24.0f,
                                abs_f32(y2 - y1) + 24.0f)) {
            continue;
        }
        app_render_world_objects_drawn += 1;
        // Hurdles and gates have kinds of their own; any other value is drawn as a plain fence.
        const int32_t kind = app_world_fences_kind[i];
        if (kind == 1) {
            draw_hurdle(i);
        } else if (kind == 2) {
            draw_gate_fence(i);
        } else {
            draw_fence_segment(x1, y1, x2, y2, 242);
        }
    }

    const int32_t obstacles = world_obstacle_limit();
    for (int32_t i = 0; i < obstacles; ++i) {
        app_render_world_objects_considered += 1;
        // A cart's whole track counts, so the track shows even while the
        // cart itself is out of view.
        if (!world_rect_visible(obstacle_swept_left(i) - 4.0f, obstacle_swept_top(i) - 4.0f,
                                obstacle_swept_width(i) + 8.0f, obstacle_swept_height(i) + 8.0f)) {
            continue;
        }
        app_render_world_objects_drawn += 1;
        // The track has to come first, or its bed would be painted over the cart.
        draw_cart_track(i);
        draw_obstacle(i);
    }

    draw_latches();
}

void draw_goal(int32_t g) {
    if (g < 0 || g >= kv_capacity::app_world_goals_x) return;
    const float x = app_world_goals_x[g];
    const float y = app_world_goals_y[g];
    const float w = app_world_goals_w[g];
    const float h = app_world_goals_h[g];
    if (!world_rect_visible(x, y, w, h)) return;
    const int32_t kind = app_world_goals_kind[g];
    const int32_t phase = app_world_goals_phase[g];

    const float pw = goal_label_panel_width(w);
    const float ph = goal_label_panel_height(h);
    if (pw > 0.0f && ph > 0.0f) draw_world_rect(x + 8.0f, y + 8.0f, pw, ph, 0.03f, 0.06f, 0.05f, 0.34f);

    // Progress is held to 0..1 so that the fill cannot run past the bar: a goal 124 wide has a bar
    // of 100, and 0.25 fills 25 of it.
    const float p = clamp_f32(app_world_goals_hold_progress[g], 0.0f, 1.0f);
    const float bw = goal_hold_bar_width(w);
    if (p > 0.0f && bw > 0.0f) {
        draw_world_rect(x + 12.0f, y + h - 16.0f, bw, 4.0f, 0.06f, 0.1f, 0.08f, 0.58f);
        draw_world_rect(x + 12.0f, y + h - 16.0f, bw * p, 4.0f, 0.94f, 0.8f, 0.3f, 0.9f);
    }

    const float name_x = world_to_screen_x(x + 12.0f);
    const float text_y = world_to_screen_y(y + 12.0f);
    switch (kind) {
    case 0: draw_body_text(name_key("PEN"), name_x, text_y, 0.98f, 0.9f, 0.62f); break;
    case 1: draw_body_text(name_key("PASTURE"), name_x, text_y, 0.86f, 0.98f, 0.78f); break;
    case 2: draw_body_text(name_key("BARN"), name_x, text_y, 1.0f, 0.78f, 0.65f); break;
    default: draw_body_text(name_key("DESTINATION"), name_x, text_y, 0.98f, 0.9f, 0.62f); break;
    }

    // The state word is placed from the right edge, further in for longer words. Phases 2 and 1
    // label any goal, while OPEN appears only on walled ones.
    if (phase == 2) {
        draw_body_text(name_key("SECURED"), world_to_screen_x(x + w - 72.0f), text_y, 0.78f, 1.0f, 0.78f);
    } else if (phase == 1) {
        draw_body_text(name_key("HOLD"), world_to_screen_x(x + w - 54.0f), text_y, 0.98f, 0.9f, 0.54f);
    } else if (goal_has_walls(kind)) {
        draw_body_text(name_key("OPEN"), world_to_screen_x(x + w - 48.0f), text_y, 0.54f, 0.96f, 0.72f);
    }
}

void draw_goals() {
    const int32_t goals = world_goal_limit();
    for (int32_t i = 0; i < goals; ++i) draw_goal(i);
}
