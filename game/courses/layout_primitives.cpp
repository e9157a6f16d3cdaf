/*
 * Appends the pieces of a course layout to fixed-size parallel arrays in the app_world globals.
 * Each basic add function takes the slot at the current count, writes the record and raises the
 * count last; when the collection is full it drops the piece without a report. The special kinds
 * go through the basic function first and then overwrite a few fields of the new record. Since
 * reset_world clears the counts but not the records, every add must write all the fields of its
 * kind.
 */
#include "game/courses/layout_primitives.h"

#include "game/world/world_model.h"
#include "guest_runtime/maths.h"
#include "guest_runtime/state_globals.h"

namespace {

// The slot an append writes into, or -1 when the collection is full (or its
// count is not a fill level at all).
int32_t next_slot(int32_t count, int32_t capacity) {
    // A negative count is refused as well, since used as an index it would write in front of the
    // arrays.
    if (count < 0 || count >= capacity) return -1;
    return count;
}

}  // namespace

// Takes four fence slots. Neighbouring sides are given the very same corner values, so the ring
// closes without a gap.
void add_border_fences() {
    const float right = border_right_x();
    const float bottom = border_bottom_y();
    add_fence(kBorderLeftX, kBorderTopY, right, kBorderTopY);
    add_fence(kBorderLeftX, kBorderTopY, kBorderLeftX, bottom);
    add_fence(right, kBorderTopY, right, bottom);
    add_fence(kBorderLeftX, bottom, right, bottom);
}

void add_fence(float x1, float y1, float x2, float y2) {
    const int32_t f = next_slot(app_world_fence_count, kFenceCapacity);
    if (f < 0) return;
    app_world_fences_x1[f] = x1;
    app_world_fences_y1[f] = y1;
    app_world_fences_x2[f] = x2;
    app_world_fences_y2[f] = y2;
    app_world_fences_kind[f] = FenceKind::plain;
    // -1 marks a fence without a link, as 0 could be a real slot; add_gate replaces it.
    app_world_fences_link[f] = -1;
    app_world_fence_count = f + 1;
}

void add_hurdle(float x1, float y1, float x2, float y2) {
    // The slot is noted before the add, because add_fence returns nothing. If the count has not
    // moved, the fence was dropped and f is not a new record, so writing the kind there could land
    // outside the arrays. The gate, cart, slope and temper variants below use the same test.
    const int32_t f = app_world_fence_count;
    add_fence(x1, y1, x2, y2);
    if (app_world_fence_count == f) return;
    app_world_fences_kind[f] = FenceKind::hurdle;
}

void add_gate(float x1, float y1, float x2, float y2, int32_t plate) {
    const int32_t f = app_world_fence_count;
    add_fence(x1, y1, x2, y2);
    if (app_world_fence_count == f) return;
    app_world_fences_kind[f] = FenceKind::gate;
    app_world_fences_link[f] = plate;
}

void add_latch(float x, float y, float w, float h) {
    const int32_t p = next_slot(app_world_latch_count, kLatchCapacity);
    if (p < 0) return;
    app_world_latches_x[p] = x;
    app_world_latches_y[p] = y;
    app_world_latches_w[p] = w;
    app_world_latches_h[p] = h;
    app_world_latches_hold[p] = 0;
    app_world_latch_count = p + 1;
}

void add_obstacle(float x, float y, float w, float h, int32_t kind) {
    const int32_t o = next_slot(app_world_obstacle_count, kObstacleCapacity);
    if (o < 0) return;
    app_world_obstacles_x[o] = x;
    app_world_obstacles_y[o] = y;
    app_world_obstacles_w[o] = w;
    app_world_obstacles_h[o] = h;
    app_world_obstacles_kind[o] = kind;
    // Zeroed for every obstacle: the slot may have held a cart on an earlier course, and its
    // slide, limits and speed would otherwise pass to a still obstacle. add_cart fills them in
    // afterwards.
    app_world_obstacles_slide[o] = 0;
    app_world_obstacles_lo[o] = 0.0f;
    app_world_obstacles_hi[o] = 0.0f;
    app_world_obstacles_speed[o] = 0.0f;
    app_world_obstacle_count = o + 1;
}

void add_water(float x, float y, float w, float h) {
    add_obstacle(x, y, w, h, ObstacleKind::water);
}

void add_cart(float x, float y, float w, float h, int32_t slide, float lo, float hi, float speed) {
    const int32_t o = app_world_obstacle_count;
    add_obstacle(x, y, w, h, ObstacleKind::cart);
    if (app_world_obstacle_count == o) return;
    app_world_obstacles_slide[o] = slide;
    app_world_obstacles_lo[o] = lo;
    app_world_obstacles_hi[o] = hi;
    app_world_obstacles_speed[o] = speed;
}

void add_surface(float x, float y, float w, float h, float drag, float hesitation) {
    const int32_t s = next_slot(app_world_surface_count, kSurfaceCapacity);
    if (s < 0) return;
    app_world_surfaces_x[s] = x;
    app_world_surfaces_y[s] = y;
    app_world_surfaces_w[s] = w;
    app_world_surfaces_h[s] = h;
    app_world_surfaces_drag[s] = drag;
    app_world_surfaces_hesitation[s] = hesitation;
    // Cleared for the same reason as an obstacle's motion: a slope may have used this slot before.
    app_world_surfaces_push_x[s] = 0.0f;
    app_world_surfaces_push_y[s] = 0.0f;
    app_world_surface_count = s + 1;
}

void add_slope(float x, float y, float w, float h, float push_x, float push_y) {
    const int32_t s = app_world_surface_count;
    // A slope is a surface with fixed drag 1.0 and hesitation 0.0, told apart only by the push
    // written below.
    add_surface(x, y, w, h, 1.0f, 0.0f);
    if (app_world_surface_count == s) return;
    app_world_surfaces_push_x[s] = push_x;
    app_world_surfaces_push_y[s] = push_y;
}

void add_goal(float x, float y, float w, float h, int32_t kind, int32_t tag, float gate_margin) {
    const int32_t g = next_slot(app_world_goal_count, kGoalCapacity);
    if (g < 0) return;
    app_world_goals_x[g] = x;
    app_world_goals_y[g] = y;
    app_world_goals_w[g] = w;
    app_world_goals_h[g] = h;
    app_world_goals_kind[g] = kind;
    app_world_goals_tag[g] = tag;
    app_world_goals_gate_margin[g] = gate_margin;
    // Stays 0 until start_level counts the sheep with this goal's tag, after the whole layout is
    // built.
    app_world_goals_required[g] = 0;
    app_world_goals_delivered[g] = 0;
    app_world_goals_occupants[g] = 0;
    app_world_goals_hold_progress[g] = 0.0f;
    app_world_goals_phase[g] = GoalPhase::open;
    app_world_goal_count = g + 1;
}

void add_spawn_block(float x, float y, int32_t cols, int32_t count, int32_t tag) {
    const int32_t b = next_slot(app_world_spawn_block_count, kSpawnBlockCapacity);
    if (b < 0) return;
    // What is left of the sheep slots; never negative, so the clamp below
    // keeps its order even if the earlier blocks already fill them.
    const int32_t remaining = max_i32(0, wrap_sub_i32(kSheepCapacity, total_spawn_count()));
    app_world_spawn_blocks_x[b] = x;
    app_world_spawn_blocks_y[b] = y;
    app_world_spawn_blocks_cols[b] = cols;  // the spawner reads below 1 as 1
    // With 30 sheep slots left, a count of 50 is cut to 30 and one of -2 becomes 0. The block is
    // stored even when nothing remains for it. What is left is worked out before the block count
    // rises, so this slot's old count is not yet part of the blocks in use.
    app_world_spawn_blocks_count[b] = clamp_i32(count, 0, remaining);
    app_world_spawn_blocks_tag[b] = tag;
    // Normal temper for every sheep is the plain block; the variant below changes both fields
    // after the add.
    app_world_spawn_blocks_temper[b] = Temper::normal;
    app_world_spawn_blocks_every[b] = 1;
    app_world_spawn_block_count = b + 1;
}

void add_spawn_block_with_temper(float x, float y, int32_t cols, int32_t count, int32_t tag,
                                 int32_t temper, int32_t every) {
    const int32_t b = app_world_spawn_block_count;
    add_spawn_block(x, y, cols, count, tag);
    if (app_world_spawn_block_count == b) return;
    app_world_spawn_blocks_temper[b] = temper;
    // Kept at 1 or more, so that "every n-th sheep" has a meaning; 4 gives the temper to the
    // fourth, eighth and twelfth sheep of the block.
    app_world_spawn_blocks_every[b] = max_i32(1, every);
    // Set here and not cleared by later blocks, so one stubborn or skittish block is enough for
    // the whole course. Only reset_world puts it back to 0. A block that was dropped has already
    // returned and does not set it.
    if (temper == Temper::stubborn || temper == Temper::skittish) app_world_bark_ok = 1;
}

// Stores only the start point. The dog itself moves there when start_level copies it after the
// layout, so calling this during play would not move the dog.
void set_dog_start(float x, float y) {
    app_world_dog_start_x = x;
    app_world_dog_start_y = y;
}
