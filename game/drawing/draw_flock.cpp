/*
 * Draws the flock, the dog and the cues around them from the shared world arrays, writing back
 * only render counters. Sheep take two passes: the first counts those in view and paints their
 * flat parts, the second queues the sprites as one run that must end with exactly the count the
 * first pass found. Walk and run frames follow from speed and tick alone, so no animation state is
 * stored. An art reference of 0 means the image is absent, and a simpler image or plain rectangles
 * stand in.
 */
#include "game/drawing/draw_flock.h"

#include "game/drawing/world_view.h"
#include "game/ui/fonts.h"
#include "game/ui/screen_layout.h"
#include "game/world/camera.h"
#include "game/world/world_model.h"
#include "guest_runtime/maths.h"
#include "guest_runtime/state_globals.h"
#include "guest_runtime/writer/command_writer.h"
#include "host/guest_api/name_key.h"

namespace {

// Sheep nearer the view than this (the half length of their sprite) count
// as on screen.
constexpr float kSheepRadius = 24.0f;
constexpr NameKey kSheepSpriteWriter = name_key("sheep_sprite_writer");

// Floored remainder; the same as % for the non-negative ticks of real play.
int32_t remainder_nonneg(int32_t v, int32_t m) {
    const int32_t r = v % m;
    return r < 0 ? r + m : r;
}

struct Rgb {
    float r, g, b;
};

// Sheep wear the colour of the goal tag they belong to.
Rgb tag_color(int32_t tag) {
    // Tags 1 and 2 have colours of their own; 0 and every other value share the last one.
    if (tag == 1) return {0.88f, 0.35f, 0.25f};
    if (tag == 2) return {0.33f, 0.78f, 0.48f};
    return {0.24f, 0.61f, 0.72f};
}

int32_t sheep_image(int32_t j) {
    const int32_t frame = sheep_walk_frame(app_world_sheep_vx[j], app_world_sheep_vy[j], app_world_tick, j);
    // An absent walk image falls through to the standing sprite, so partial art still draws.
    // draw_sheep requests a run only when that standing sprite exists.
    if (frame == 1 && app_resources_sheep_walk_1_sprite_ref != 0) return app_resources_sheep_walk_1_sprite_ref;
    if (frame == 2 && app_resources_sheep_walk_2_sprite_ref != 0) return app_resources_sheep_walk_2_sprite_ref;
    return app_resources_sheep_sprite_sprite_ref;
}

// The flock's sprites as one run, so the renderer draws it in one batch;
// the run is all or nothing.
void draw_sheep_sprite_run(int32_t expected) {
    if (expected == 0) return;
    // The run is opened for an exact count, so the loop below must skip the same sheep as
    // draw_sheep: settled ones and those out of view. If the two loops disagree, the whole flock's
    // sprites are dropped.
    if (!sprite_writer_begin(kSheepSpriteWriter, -1, 0, expected, -1, 0, 0, 0, 0, 0)) return;
    const int32_t slots = world_sheep_limit();
    int32_t added = 0;
    bool refused = false;
    for (int32_t j = 0; j < slots && !refused; ++j) {
        if (app_world_sheep_settled[j] != 0) continue;
        const float x = app_world_sheep_x[j];
        const float y = app_world_sheep_y[j];
        if (!world_point_visible(x, y, kSheepRadius)) continue;
        // Facing counts sixteenths of a turn: 4 gives 90 degrees and 16 a full 360.
        const float rotation = static_cast<float>(app_world_sheep_facing[j]) * 22.5f;
        if (sprite_writer_add(kSheepSpriteWriter, -1, 0, sheep_image(j), static_cast<int32_t>(0xFFFFFFFFu), 0,
                              world_to_screen_x(x - 12.0f), world_to_screen_y(y - 18.0f), 24.0f, 36.0f, 0.0f,
                              0.0f, 0.0f, 0.0f, 12.0f, 18.0f, 1.0f, 1.0f, rotation) == 1) {
            added += 1;
        } else {
            refused = true;
        }
    }
    // With 12 expected and 11 added there is no commit. A commit that does not return 1 also falls
    // through to the abort, so an opened run does not stay pending.
    if (!refused && added == expected && sprite_writer_commit(kSheepSpriteWriter, -1, 0, added) == 1) return;
    sprite_writer_abort(kSheepSpriteWriter, -1, 0);
}

}  // namespace

int32_t sheep_walk_frame(float vx, float vy, int32_t tick, int32_t sheep) {
    // The squared speed is compared, which saves a square root; 0.25 stands for a speed of 0.5. A
    // velocity of (0.3, 0.3) gives 0.18 and counts as standing.
    if (vx * vx + vy * vy < 0.25f) return 0;
    // At tick 14 the step is 2, so slot 3 gets 5 mod 2 + 1 = 2 while slot 4 gets 6 mod 2 + 1 = 1.
    // The wrapping add avoids signed overflow.
    return remainder_nonneg(wrap_add_i32(sheep, tick / 6), 2) + 1;
}

int32_t dog_run_frame(float vx, float vy, int32_t tick) {
    if (vx * vx + vy * vy < 0.25f) return 0;
    // Tick 13 gives 2 mod 3 + 1 = 3 and tick 18 is back at 1, a cycle of 18 ticks.
    return remainder_nonneg(tick / 6, 3) + 1;
}

void draw_sheep() {
    app_render_sheep_drawn = 0;
    const bool sprite = app_resources_sheep_sprite_sprite_ref != 0;
    const bool tagged = has_several_goals();
    const int32_t slots = world_sheep_limit();
    int32_t expected = 0;
    for (int32_t j = 0; j < slots; ++j) {
        const float x = app_world_sheep_x[j];
        const float y = app_world_sheep_y[j];
        if (!world_point_visible(x, y, kSheepRadius)) continue;
        // Settled sheep count as drawn too, so this total can exceed the sprite run's.
        app_render_sheep_drawn += 1;
        if (app_world_sheep_settled[j] != 0) {
            draw_world_rect(x - 7.0f, y - 4.0f, 14.0f, 9.0f, 0.88f, 0.82f, 0.68f, 0.78f);
            continue;
        }
        draw_world_rect(x - 7.0f, y + 5.0f, 15.0f, 4.0f, 0.07f, 0.12f, 0.08f, 0.3f);
        const Rgb tag = tag_color(app_world_sheep_tag[j]);
        if (sprite) {
            if (tagged) draw_world_rect(x - 9.0f, y + 3.0f, 18.0f, 4.0f, tag.r, tag.g, tag.b, 0.96f);
            // The sprite waits for the run after the loop, so all shadows and tag bands are issued
            // before the first sprite and cannot lie over a neighbour.
            expected += 1;
            continue;
        }
        draw_world_rect(x - 7.0f, y - 6.0f, 15.0f, 12.0f, 0.94f, 0.91f, 0.8f, 1.0f);
        if (tagged) draw_world_rect(x - 7.0f, y + 2.0f, 15.0f, 3.0f, tag.r, tag.g, tag.b, 1.0f);
        draw_world_rect(x + 5.0f, y - 4.0f, 5.0f, 7.0f, 0.74f, 0.68f, 0.55f, 1.0f);
        draw_world_rect(x + 8.0f, y - 2.0f, 2.0f, 2.0f, 0.07f, 0.07f, 0.05f, 1.0f);
    }
    draw_sheep_sprite_run(expected);
}

void draw_temper_markers() {
    const int32_t slots = world_sheep_limit();
    for (int32_t j = 0; j < slots; ++j) {
        const int32_t temper = app_world_sheep_temper[j];
        // Temper 0 has no marker; 1 is large and gold, 2 smaller and red, and any other value gets
        // the smallest, pale blue one. Size therefore tells them apart as well as colour.
        if (temper == 0 || app_world_sheep_settled[j] != 0) continue;
        const float x = app_world_sheep_x[j];
        const float y = app_world_sheep_y[j];
        if (!world_point_visible(x, y, kSheepRadius)) continue;
        if (temper == 1) {
            draw_world_rect(x - 6.0f, y - 6.0f, 12.0f, 12.0f, 0.1f, 0.08f, 0.04f, 0.85f);
            draw_world_rect(x - 4.0f, y - 4.0f, 8.0f, 8.0f, 0.98f, 0.8f, 0.24f, 1.0f);
        } else if (temper == 2) {
            draw_world_rect(x - 5.0f, y - 5.0f, 10.0f, 10.0f, 0.1f, 0.04f, 0.03f, 0.85f);
            draw_world_rect(x - 3.0f, y - 3.0f, 6.0f, 6.0f, 0.72f, 0.24f, 0.18f, 1.0f);
        } else {
            draw_world_rect(x - 4.0f, y - 4.0f, 8.0f, 8.0f, 0.03f, 0.08f, 0.12f, 0.85f);
            draw_world_rect(x - 2.0f, y - 2.0f, 4.0f, 4.0f, 0.62f, 0.88f, 1.0f, 1.0f);
        }
    }
}

void draw_bark_wave() {
    const int32_t ticks = app_world_dog_bark_ticks;
    if (ticks <= 0) return;
    // t runs from 0 at 40 ticks left towards 1 as the count falls. At 20 ticks t is 0.5, the
    // radius 177.5 and the opacity 0.55, so the wave fades as it grows.
    const float t = 1.0f - static_cast<float>(ticks) / 40.0f;
    const float r = 40.0f + 275.0f * t;
    const float c = 0.7071f * r;
    const float a = 0.85f - 0.6f * t;
    const float x = app_world_dog_x;
    const float y = app_world_dog_y;
    // An octagon: the eight corners in turn, closing back on the first.
    const float px[9] = {x + r, x + c, x, x - c, x - r, x - c, x, x + c, x + r};
    const float py[9] = {y, y + c, y + r, y + c, y, y - c, y - r, y - c, y};
    for (int32_t k = 0; k < 8; ++k) draw_world_line(px[k], py[k], px[k + 1], py[k + 1], 0.98f, 0.9f, 0.55f, a);
}

void draw_dog() {
    if (app_world_dog_target_active != 0) {
        const float tx = app_world_dog_target_x;
        const float ty = app_world_dog_target_y;
        draw_world_line(tx - 9.0f, ty, tx + 9.0f, ty, 0.98f, 0.84f, 0.35f, 0.75f);
        draw_world_line(tx, ty - 9.0f, tx, ty + 9.0f, 0.98f, 0.84f, 0.35f, 0.75f);
    }
    draw_bark_wave();
    const float x = app_world_dog_x;
    const float y = app_world_dog_y;
    draw_world_rect(x - 13.0f, y + 9.0f, 28.0f, 6.0f, 0.04f, 0.08f, 0.06f, 0.35f);

    // The standing image is the default; a run image replaces it only where one is present.
    int32_t image = app_resources_dog_sprite_sprite_ref;
    const int32_t frame = dog_run_frame(app_world_dog_vx, app_world_dog_vy, app_world_tick);
    if (frame == 1 && app_resources_dog_run_1_sprite_ref != 0) image = app_resources_dog_run_1_sprite_ref;
    if (frame == 2 && app_resources_dog_run_2_sprite_ref != 0) image = app_resources_dog_run_2_sprite_ref;
    if (frame == 3 && app_resources_dog_run_3_sprite_ref != 0) image = app_resources_dog_run_3_sprite_ref;
    if (image != 0) {
        gfx_draw_sprite_centered(image, world_to_screen_x(x - 20.0f), world_to_screen_y(y - 30.0f), 40.0f, 60.0f,
                                 f32_to_i32_sat(app_world_dog_heading), 255);
        return;
    }
    draw_world_rect(x - 13.0f, y - 10.0f, 27.0f, 20.0f, 0.08f, 0.12f, 0.15f, 1.0f);
    draw_world_rect(x - 17.0f, y - 7.0f, 8.0f, 14.0f, 0.8f, 0.72f, 0.53f, 1.0f);
    draw_world_rect(x - 19.0f, y - 4.0f, 4.0f, 8.0f, 0.78f, 0.67f, 0.45f, 1.0f);
    draw_world_rect(x - 5.0f, y - 2.0f, 7.0f, 4.0f, 0.9f, 0.34f, 0.24f, 1.0f);
}

void draw_edge_marker(float x, float y, float r, float g, float b) {
    // Each axis is clamped by itself: a screen position of (2000, 300) becomes (1566, 300), while
    // a point already within the limits stays where it is.
    const float sx = clamp_f32(world_to_screen_x(x), 34.0f, 1566.0f);
    const float sy = clamp_f32(world_to_screen_y(y), 112.0f, 686.0f);
    gfx_draw_rect(sx - 8.0f, sy - 8.0f, 16.0f, 16.0f, 0.03f, 0.06f, 0.05f, 0.82f);
    gfx_draw_line(sx - 8.0f, sy, sx + 8.0f, sy, r, g, b, 0.96f);
    gfx_draw_line(sx, sy - 8.0f, sx, sy + 8.0f, r, g, b, 0.96f);
}

void draw_offscreen_guides() {
    app_render_goal_guides_drawn = 0;
    app_render_flock_guides_drawn = 0;
    const int32_t goals = world_goal_limit();
    for (int32_t i = 0; i < goals; ++i) {
        if (app_world_goals_phase[i] == 2) continue;
        const float cx = app_world_goals_x[i] + app_world_goals_w[i] / 2.0f;
        const float cy = app_world_goals_y[i] + app_world_goals_h[i] / 2.0f;
        // Radius 0 tests the centre alone, so a goal whose edge still shows gets a marker once its
        // centre leaves the view.
        if (world_point_visible(cx, cy, 0.0f)) continue;
        draw_edge_marker(cx, cy, 0.96f, 0.75f, 0.28f);
        app_render_goal_guides_drawn += 1;
    }

    const int32_t slots = world_sheep_limit();
    float sum_x = 0.0f;
    float sum_y = 0.0f;
    int32_t n = 0;
    for (int32_t j = 0; j < slots; ++j) {
        if (app_world_sheep_active[j] == 0 || app_world_sheep_settled[j] != 0) continue;
        sum_x = sum_x + app_world_sheep_x[j];
        sum_y = sum_y + app_world_sheep_y[j];
        n += 1;
    }
    // With no active, unsettled sheep there is nothing to divide by; the flock counter keeps the 0
    // set above.
    if (n <= 0) return;
    const float mean_x = sum_x / static_cast<float>(n);
    const float mean_y = sum_y / static_cast<float>(n);
    // Tests the mean position, not the sheep: stragglers out of view raise no marker while the
    // mean is in view.
    if (world_point_visible(mean_x, mean_y, 0.0f)) return;
    draw_edge_marker(mean_x, mean_y, 0.82f, 0.94f, 0.78f);
    app_render_flock_guides_drawn = 1;
}

void draw_bark_button() {
    if (app_ui_screen != UiScreen::playing || app_world_bark_ok == 0) return;
    const ScreenRect& r = kPlayingBark;
    const float right = r.x + r.w;
    const float low = r.y + r.h;
    gfx_draw_rect(r.x, r.y, r.w, r.h, 0.025f, 0.055f, 0.05f, 0.55f);
    gfx_draw_line(r.x, r.y, right, r.y, 0.88f, 0.7f, 0.36f, 0.55f);
    gfx_draw_line(r.x, low, right, low, 0.88f, 0.7f, 0.36f, 0.25f);
    const int32_t cooldown = app_world_dog_bark_cooldown;
    if (cooldown <= 0) {
        draw_body_text(name_key("BARK [SPACE]"), 38.0f, 661.0f, 0.98f, 0.9f, 0.62f);
        return;
    }
    // The bar fills as the cooldown falls from 300: 300 left gives width 0, 75 left gives 138 *
    // 0.75 = 103.5.
    gfx_draw_rect(30.0f, 684.0f, 138.0f * (1.0f - static_cast<float>(cooldown) / 300.0f), 3.0f, 0.94f, 0.8f, 0.3f,
                  0.85f);
    draw_body_text(name_key("BARK [SPACE]"), 38.0f, 659.0f, 0.55f, 0.55f, 0.5f);
}
