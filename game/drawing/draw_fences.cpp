/*
 * Draws timber fences, hurdles, plate-operated gates, walled goals and pressure plates from the
 * world's collections, without changing them. Positions stay in world pixels until a helper
 * converts them to the screen. Walled goals are put together from fence segments, which in turn
 * are made of rail pieces and posts, with a gate on the left side. Posts, rails and pen gates use
 * a sprite when its reference is nonzero and plain lines or rectangles otherwise. Plates and the
 * gates linked to them take their colour from the same functions, which is how a player can match
 * them.
 */
#include "game/drawing/draw_fences.h"

#include "game/drawing/world_view.h"
#include "game/world/camera.h"
#include "game/world/latches.h"
#include "game/world/world_model.h"
#include "guest_runtime/maths.h"
#include "guest_runtime/state_globals.h"
#include "guest_runtime/writer/command_writer.h"

namespace {

constexpr float kRailPiece = 120.0f;
// Half of the 22 px that a post measures both ways and a rail measures across.
constexpr float kFenceHalfThickness = 11.0f;
// Spacing of hurdle rungs along the hurdle.
constexpr int32_t kRungSpacing = 24;
// Lines and rects share one pool of this many slots, so a hurdle can never
// show more rungs than this; the cap keeps a hurdle of absurd restored
// length from looping for ever.
constexpr int32_t kMaxHurdleRungs = 10000;

// Sprites take alpha as an integer of 0 to 255, lines and rectangles as a fraction; 255 becomes 1.
// Values outside that range are not clamped.
float alpha_unit(int32_t alpha) { return static_cast<float>(alpha) / 255.0f; }

// Converts both corners and subtracts, so the size follows the camera's scale as well as the
// position. Expects x1, y1 to be the upper left corner.
void draw_sprite_corners(int32_t sprite, float x1, float y1, float x2, float y2, int32_t rotation,
                         int32_t alpha) {
    const float sx = world_to_screen_x(x1);
    const float sy = world_to_screen_y(y1);
    gfx_draw_sprite_centered(sprite, sx, sy, world_to_screen_x(x2) - sx, world_to_screen_y(y2) - sy,
                             rotation, alpha);
}

}  // namespace

// The three colour functions form one palette and must be changed together: latch 1 is (0.35, 0.8,
// 0.9). Latch 0, a link of -1 and numbers from 4 up share the default.
float latch_color_red(int32_t latch) {
    switch (latch) {
    case 1: return 0.35f;
    case 2: return 0.85f;
    case 3: return 0.6f;
    default: return 0.95f;
    }
}

float latch_color_green(int32_t latch) {
    switch (latch) {
    case 1: return 0.8f;
    case 2: return 0.45f;
    case 3: return 0.9f;
    default: return 0.7f;
    }
}

float latch_color_blue(int32_t latch) {
    switch (latch) {
    case 1: return 0.9f;
    case 2: return 0.85f;
    case 3: return 0.35f;
    default: return 0.2f;
    }
}

// Number of pieces of at most 120 px needed for the length: 240 gives 2, while 256 gives 2.13 and
// so 3. Zero and negative lengths give 0, which makes draw_fence_segment draw nothing.
int32_t fence_rail_count(float length) {
    if (length <= 0.0f) return 0;
    const float pieces = length / kRailPiece;
    // Ceiling without a maths library: truncate, then step up when the
    // truncation lost a fraction. Saturation keeps huge or NaN lengths
    // defined; the clamp brings them to 1..32.
    int32_t n = f32_to_i32_sat(pieces);
    // The INT32_MAX test keeps the increment from overflowing after a saturated conversion.
    if (n < INT32_MAX && static_cast<float>(n) < pieces) n += 1;
    return clamp_i32(n, 1, 32);
}

void draw_fence_post(float x, float y, int32_t alpha) {
    const float sx = world_to_screen_x(x - kFenceHalfThickness);
    const float sy = world_to_screen_y(y - kFenceHalfThickness);
    const float w = world_to_screen_x(x + kFenceHalfThickness) - sx;
    const float h = world_to_screen_y(y + kFenceHalfThickness) - sy;
    if (app_resources_fence_timber_post_sprite_ref != 0) {
        gfx_draw_sprite_centered(app_resources_fence_timber_post_sprite_ref, sx, sy, w, h, 0, alpha);
        return;
    }
    const float a = alpha_unit(alpha);
    gfx_draw_rect(sx, sy, w, h, 0.28f, 0.16f, 0.08f, a);
    // A lighter cap over the dark body: the middle 60 percent of the width and the top 20 percent
    // of the height. It has to be drawn second to show.
    gfx_draw_rect(sx + 0.2f * w, sy, 0.6f * w, 0.2f * h, 0.72f, 0.49f, 0.24f, a);
}

void draw_fence_segment(float x1, float y1, float x2, float y2, int32_t alpha) {
    // Any segment whose y values differ is drawn as vertical at x1, so callers must pass segments
    // parallel to an axis.
    const bool horizontal = y1 == y2;
    const float length = horizontal ? abs_f32(x2 - x1) : abs_f32(y2 - y1);
    const int32_t n = fence_rail_count(length);
    const float mx = min_f32(x1, x2);
    const float my = min_f32(y1, y2);
    // The post at the starting end; the loop adds one at the end of each piece, so n pieces have n
    // + 1 posts.
    if (n > 0) draw_fence_post(mx, my, alpha);
    const int32_t rail = app_resources_fence_timber_rail_sprite_ref;
    const float a = alpha_unit(alpha);
    for (int32_t i = 0; i < n; ++i) {
        const float t = kRailPiece * static_cast<float>(i);
        // Shortens the last piece so that its post lands on the fence's end: a length of 230 gives
        // pieces of 120 and 110.
        const float v = min_f32(kRailPiece, length - t);
        if (horizontal) {
            if (rail != 0) {
                draw_sprite_corners(rail, mx + t, y1 - kFenceHalfThickness, mx + t + v, y1 + kFenceHalfThickness,
                                    0, alpha);
            } else {
                draw_world_line(mx + t, y1 - 4.0f, mx + t + v, y1 - 4.0f, 0.23f, 0.13f, 0.07f, a);
                draw_world_line(mx + t, y1 + 4.0f, mx + t + v, y1 + 4.0f, 0.74f, 0.49f, 0.24f, a);
            }
            draw_fence_post(mx + t + v, y1, alpha);
        } else {
            if (rail != 0) {
                // The rail art runs along x; turned a quarter about its centre
                // it stands v tall and one fence thick.
                const float c = my + t + v / 2.0f;
                // For a 120 px piece from y 110 to 230 the centre is 170. The box is laid out 120
                // wide and 22 high around it, and the quarter turn makes it cover those y values.
                draw_sprite_corners(rail, x1 - v / 2.0f, c - kFenceHalfThickness, x1 + v / 2.0f,
                                    c + kFenceHalfThickness, 90, alpha);
            } else {
                draw_world_line(x1 - 4.0f, my + t, x1 - 4.0f, my + t + v, 0.23f, 0.13f, 0.07f, a);
                draw_world_line(x1 + 4.0f, my + t, x1 + 4.0f, my + t + v, 0.74f, 0.49f, 0.24f, a);
            }
            draw_fence_post(x1, my + t + v, alpha);
        }
    }
}

void draw_hurdle(int32_t f) {
    // Checks against the capacity of the collection, not its count, so the caller has to pass an
    // index in use.
    if (f < 0 || f >= kv_capacity::app_world_fences_x1) return;
    const float x1 = app_world_fences_x1[f];
    const float y1 = app_world_fences_y1[f];
    const float x2 = app_world_fences_x2[f];
    const float y2 = app_world_fences_y2[f];
    const float mx = min_f32(x1, x2);
    const float my = min_f32(y1, y2);
    const float dx = abs_f32(x2 - x1);
    const float dy = abs_f32(y2 - y1);
    draw_world_line(x1, y1, x2, y2, 0.9f, 0.82f, 0.62f, 0.95f);
    const bool along_y = dy > dx;
    const int32_t reach = f32_to_i32_sat(along_y ? dy : dx);
    // Rungs start at offset 0 and stop at the last multiple of 24 within the length: a hurdle of
    // 190 px gets 8, the last at 168.
    for (int32_t k = 0; k < kMaxHurdleRungs && kRungSpacing * k <= reach; ++k) {
        const float offset = static_cast<float>(kRungSpacing * k);
        if (along_y) {
            draw_world_rect(mx - 5.0f, my + offset - 1.0f, 10.0f, 3.0f, 0.8f, 0.68f, 0.44f, 0.95f);
        } else {
            draw_world_rect(mx + offset - 1.0f, my - 5.0f, 3.0f, 10.0f, 0.8f, 0.68f, 0.44f, 0.95f);
        }
    }
}

void draw_gate_fence(int32_t f) {
    if (f < 0 || f >= kv_capacity::app_world_fences_x1) return;
    const float x1 = app_world_fences_x1[f];
    const float y1 = app_world_fences_y1[f];
    const float x2 = app_world_fences_x2[f];
    const float y2 = app_world_fences_y2[f];
    const int32_t link = app_world_fences_link[f];
    const float r = latch_color_red(link);
    const float g = latch_color_green(link);
    const float b = latch_color_blue(link);
    const float mx = min_f32(x1, x2);
    const float my = min_f32(y1, y2);
    const float dx = abs_f32(x2 - x1);
    const float dy = abs_f32(y2 - y1);
    // A held plate shows the gate open, as a faint line with a square at either end; otherwise it
    // is a solid bar.
    if (latch_held(link)) {
        draw_world_line(x1, y1, x2, y2, r, g, b, 0.35f);
        draw_world_rect(x1 - 5.0f, y1 - 5.0f, 10.0f, 10.0f, r, g, b, 0.6f);
        draw_world_rect(x2 - 5.0f, y2 - 5.0f, 10.0f, 10.0f, r, g, b, 0.6f);
    } else if (dy > dx) {
        // The dark bar, 12 px wide, goes down first so that the coloured one of 8 px leaves a 2 px
        // edge along both sides.
        draw_world_rect(mx - 6.0f, my, 12.0f, dy, 0.1f, 0.08f, 0.06f, 0.95f);
        draw_world_rect(mx - 4.0f, my, 8.0f, dy, r, g, b, 0.95f);
    } else {
        draw_world_rect(mx, my - 6.0f, dx, 12.0f, 0.1f, 0.08f, 0.06f, 0.95f);
        draw_world_rect(mx, my - 4.0f, dx, 8.0f, r, g, b, 0.95f);
    }
}

void draw_pen_gate(int32_t goal, bool closed, int32_t alpha) {
    if (goal < 0 || goal >= kv_capacity::app_world_goals_x) return;
    const float x = app_world_goals_x[goal];
    const float top = goal_gate_top(goal);
    const float bottom = goal_gate_bottom(goal);
    const int32_t gate = app_resources_fence_timber_gate_sprite_ref;
    if (gate != 0) {
        if (closed) {
            // e is half the opening. The sprite is laid out 2e wide around the opening's centre,
            // and turning it by 90 degrees makes it reach from top to bottom.
            const float e = (bottom - top) / 2.0f;
            const float c = top + e;
            draw_sprite_corners(gate, x - e, c - kFenceHalfThickness, x + e, c + kFenceHalfThickness, 90, alpha);
        } else {
            // Swung out to the left of the upper gate post.
            draw_sprite_corners(gate, x - 52.0f, top - kFenceHalfThickness, x, top + kFenceHalfThickness, 0, alpha);
        }
        return;
    }
    const float a = alpha_unit(alpha);
    if (closed) {
        draw_world_line(x, top, x, bottom, 0.72f, 0.48f, 0.23f, a);
    } else {
        draw_world_line(x, top, x - 52.0f, top, 0.72f, 0.48f, 0.23f, a);
    }
}

void draw_pen(int32_t goal, int32_t alpha) {
    if (goal < 0 || goal >= kv_capacity::app_world_goals_x) return;
    // Goals of a kind without walls have no fence or gate, so nothing is drawn for them here.
    if (!goal_has_walls(app_world_goals_kind[goal])) return;
    const float x = app_world_goals_x[goal];
    const float y = app_world_goals_y[goal];
    const float w = app_world_goals_w[goal];
    const float h = app_world_goals_h[goal];
    const float top = goal_gate_top(goal);
    const float bottom = goal_gate_bottom(goal);
    draw_fence_segment(x, y, x + w, y, alpha);
    draw_fence_segment(x + w, y, x + w, y + h, alpha);
    draw_fence_segment(x, y + h, x + w, y + h, alpha);
    // The left side is drawn in two parts, leaving top to bottom free for the gate. A part without
    // length draws nothing.
    draw_fence_segment(x, y, x, top, alpha);
    draw_fence_segment(x, bottom, x, y + h, alpha);
    // These posts flank the gate even when a part of the left side has no length and so brings no
    // post of its own.
    draw_fence_post(x, top, alpha);
    draw_fence_post(x, bottom, alpha);
    draw_pen_gate(goal, app_world_goals_phase[goal] == 2, alpha);
}

void draw_latches() {
    const int32_t latches = world_latch_limit();
    for (int32_t i = 0; i < latches; ++i) {
        const float x = app_world_latches_x[i];
        const float y = app_world_latches_y[i];
        const float w = app_world_latches_w[i];
        const float h = app_world_latches_h[i];
        if (!world_rect_visible(x, y, w, h)) continue;
        // Turns the hold value into a brightness: at 0 the inner area has alpha 0.3, at 150 it has
        // 0.475 and at 300 it has 0.65. The centre square goes from 0.55 to 0.95 over the same
        // range.
        const float f = static_cast<float>(app_world_latches_hold[i]) / 300.0f;
        // The plate's own index picks the colour, and a gate uses its link to the plate, so the
        // two match.
        const float r = latch_color_red(i);
        const float g = latch_color_green(i);
        const float b = latch_color_blue(i);
        draw_world_rect(x, y, w, h, 0.1f, 0.1f, 0.08f, 0.32f);
        draw_world_rect(x + 3.0f, y + 3.0f, w - 6.0f, h - 6.0f, r, g, b, 0.3f + 0.35f * f);
        draw_world_line(x, y, x + w, y, r, g, b, 0.85f);
        draw_world_line(x + w, y, x + w, y + h, r, g, b, 0.85f);
        draw_world_line(x, y + h, x + w, y + h, r, g, b, 0.85f);
        draw_world_line(x, y, x, y + h, r, g, b, 0.85f);
        draw_world_rect(x + w / 2.0f - 6.0f, y + h / 2.0f - 6.0f, 12.0f, 12.0f, r, g, b, 0.55f + 0.4f * f);
    }
}
