/*
 * Pushes a sheep's intended position out of obstacles, fences and goal walls, keeps it inside the
 * field, and builds a coarse grid of the buckets where those rules can act. The pushes edit the
 * intents in place in the shared app_world arrays, so each step works on what the step before it
 * left. constraint_map_build repeats the margins and filters of the push code to decide which
 * buckets to mark, so a change to the reach of a push has to be made in both places. A map must be
 * built before it is handed to the mapped variant.
 */
#include "game/world/sheep_constraints.h"

#include <cstring>

#include "game/world/latches.h"
#include "game/world/world_model.h"
#include "guest_runtime/maths.h"
#include "guest_runtime/state_globals.h"

namespace {

// Clearance kept from obstacles, fences and goal walls. The tests against it are inclusive, so a
// sheep resting exactly at the margin is caught again: it lands on the same spot and loses its
// speed towards the wall.
constexpr float kMargin = 10.0f;
// A corner sheep escapes only when heading out faster than this on both axes.
constexpr float kEscapeMinSpeed = 0.01f;
// Serves both as the distance moved and as the speed set when leaving a corner.
constexpr float kEscapeStep = 4.0f;

bool sheep_in_range(int32_t i) {
    return i >= 0 && i < kSheepCapacity;
}

// Out through the nearest side of the obstacle grown by the margin; ties go
// to the earlier side in the order left, right, top, bottom.
void push_intent_out_of_obstacle(int32_t i, int32_t o) {
    const float left = app_world_obstacles_x[o] - kMargin;
    const float right = (app_world_obstacles_x[o] + app_world_obstacles_w[o]) + kMargin;
    const float top = app_world_obstacles_y[o] - kMargin;
    const float bottom = (app_world_obstacles_y[o] + app_world_obstacles_h[o]) + kMargin;
    const float x = app_world_intents_x[i];
    const float y = app_world_intents_y[i];
    // A NaN coordinate fails these comparisons too, and leaves the intent as it was.
    if (!(left <= x && x <= right && top <= y && y <= bottom)) return;
    const float dl = abs_f32(x - left);
    const float dr = abs_f32(x - right);
    const float dt = abs_f32(y - top);
    const float db = abs_f32(y - bottom);
    // Only the speed across the chosen side is cleared, so the sheep can still slide along it.
    // With an obstacle at (100, 100) of 50 by 50, the grown box runs from 90 to 160 on both axes;
    // a sheep at (95, 120) has distances 5, 65, 30 and 40 and goes to x = 90.
    if (dl <= dr && dl <= dt && dl <= db) {
        app_world_intents_x[i] = left;
        app_world_intents_vx[i] = 0.0f;
    } else if (dr <= dt && dr <= db) {
        app_world_intents_x[i] = right;
        app_world_intents_vx[i] = 0.0f;
    } else if (dt <= db) {
        app_world_intents_y[i] = top;
        app_world_intents_vy[i] = 0.0f;
    } else {
        app_world_intents_y[i] = bottom;
        app_world_intents_vy[i] = 0.0f;
    }
}

// The vertical test first; the horizontal one sees its result.
void push_intent_off_fence(int32_t i, int32_t f) {
    const float x1 = app_world_fences_x1[f];
    const float y1 = app_world_fences_y1[f];
    const float x2 = app_world_fences_x2[f];
    const float y2 = app_world_fences_y2[f];
    // Only fences exactly along an axis push; a slanted one meets neither test. A fence of zero
    // length meets both: at (100, 100) it moves a sheep from (95, 100) to x = 90, and then to y =
    // 90 as well.
    if (x1 == x2) {
        const float iy = app_world_intents_y[i];
        const float ix = app_world_intents_x[i];
        if (iy >= min_f32(y1, y2) - kMargin && iy <= max_f32(y1, y2) + kMargin && abs_f32(ix - x1) <= kMargin) {
            // The side is chosen by where the intent lies now; one exactly on the line goes to the
            // smaller x.
            app_world_intents_x[i] = x1 >= ix ? x1 - kMargin : x1 + kMargin;
            app_world_intents_vx[i] = 0.0f;
        }
    }
    if (y1 == y2) {
        const float iy = app_world_intents_y[i];
        const float ix = app_world_intents_x[i];
        if (ix >= min_f32(x1, x2) - kMargin && ix <= max_f32(x1, x2) + kMargin && abs_f32(iy - y1) <= kMargin) {
            app_world_intents_y[i] = y1 >= iy ? y1 - kMargin : y1 + kMargin;
            app_world_intents_vy[i] = 0.0f;
        }
    }
}

}  // namespace

// Treats each wall as a line with a band of kMargin on both sides, so the inside of a larger goal
// is left free. Positions are read afresh for each goal, so a later goal sees where an earlier one
// put the sheep.
void resolve_goal_walls(int32_t i) {
    if (!sheep_in_range(i)) return;
    const int32_t goals = world_goal_limit();
    for (int32_t g = 0; g < goals; ++g) {
        if (!goal_has_walls(app_world_goals_kind[g])) continue;
        const float x = app_world_goals_x[g];
        const float y = app_world_goals_y[g];
        const float right = x + app_world_goals_w[g];
        const float bottom = y + app_world_goals_h[g];
        // One reading for all four walls: a sheep pushed by one wall is not
        // pushed again by the wall it was pushed towards.
        const float a = app_world_intents_x[i];
        const float b = app_world_intents_y[i];
        // Only the goal's own sheep pass its gate, within the opening itself,
        // and only until the goal is secured.
        const bool in_gate = goal_not_secured(g) && app_world_sheep_tag[i] == app_world_goals_tag[g] &&
                             abs_f32(b - goal_center_y(g)) <= goal_gate_margin(g);

        // The gate is in the left wall alone; the other three hold back the goal's own sheep too.
        // With the wall at x = 200, a sheep at 195 goes to 190 and one at 204 goes to 210.
        if (b >= y - kMargin && b <= bottom + kMargin && abs_f32(a - x) <= kMargin && !in_gate) {
            app_world_intents_x[i] = a <= x ? x - kMargin : x + kMargin;
            app_world_intents_vx[i] = 0.0f;
        }
        if (b >= y - kMargin && b <= bottom + kMargin && abs_f32(a - right) <= kMargin) {
            app_world_intents_x[i] = a <= right ? right - kMargin : right + kMargin;
            app_world_intents_vx[i] = 0.0f;
        }
        // Near a corner a side wall and this one both act, as they share one reading. For a goal
        // at (200, 100), a sheep at (195, 95) ends at (190, 90).
        if (a >= x - kMargin && a <= right + kMargin && abs_f32(b - y) <= kMargin) {
            app_world_intents_y[i] = b <= y ? y - kMargin : y + kMargin;
            app_world_intents_vy[i] = 0.0f;
        }
        if (a >= x - kMargin && a <= right + kMargin && abs_f32(b - bottom) <= kMargin) {
            app_world_intents_y[i] = b <= bottom ? bottom - kMargin : bottom + kMargin;
            app_world_intents_vy[i] = 0.0f;
        }
    }
}

// Frees a sheep pinned in a corner of the field by sending it along one edge. vx0 and vy0 must be
// the speeds from before the pushes, and the position must already be clamped, because the edge
// tests use exact equality.
void escape_corner(int32_t i, float vx0, float vy0) {
    if (!sheep_in_range(i)) return;
    const float max_x = sheep_max_x();
    const float max_y = sheep_max_y();
    const float ix = app_world_intents_x[i];
    const float iy = app_world_intents_y[i];
    const bool out_x = (ix == kSheepMinX && vx0 < -kEscapeMinSpeed) || (ix == max_x && vx0 > kEscapeMinSpeed);
    const bool out_y = (iy == kSheepMinY && vy0 < -kEscapeMinSpeed) || (iy == max_y && vy0 > kEscapeMinSpeed);
    if (!(out_x && out_y)) return;
    const float sx = ix == kSheepMinX ? 1.0f : -1.0f;
    const float sy = iy == kSheepMinY ? 1.0f : -1.0f;
    // sx and sy point into the field, so ox and oy grow more negative the further inward the dog
    // stands on that axis. The sheep leaves along the axis with the larger value: with the dog 30
    // inward in x and 50 in y, -30 beats -50 and it moves along x. On a tie, even identities take
    // x and the others y, which splits a group sharing the corner.
    const float ox = sx * (ix - app_world_dog_x);
    const float oy = sy * (iy - app_world_dog_y);
    if (ox > oy || (ox == oy && app_world_sheep_identity[i] % 2 == 0)) {
        // The clamp matters when the field is narrower than one step.
        app_world_intents_x[i] = clamp_f32(ix + sx * kEscapeStep, kSheepMinX, max_x);
        app_world_intents_vx[i] = sx * kEscapeStep;
        app_world_intents_vy[i] = 0.0f;
    } else {
        app_world_intents_y[i] = clamp_f32(iy + sy * kEscapeStep, kSheepMinY, max_y);
        app_world_intents_vx[i] = 0.0f;
        app_world_intents_vy[i] = sy * kEscapeStep;
    }
}

void resolve_sheep_collisions(int32_t i) {
    if (!sheep_in_range(i)) return;
    // Saved first because the pushes below zero these speeds, and the corner escape needs to know
    // which way the sheep was heading.
    const float vx0 = app_world_intents_vx[i];
    const float vy0 = app_world_intents_vy[i];
    const int32_t obstacles = world_obstacle_limit();
    for (int32_t o = 0; o < obstacles; ++o) push_intent_out_of_obstacle(i, o);  // water too: sheep do not swim
    const int32_t fences = world_fence_limit();
    for (int32_t f = 0; f < fences; ++f) {
        if (fence_blocks_sheep(f)) push_intent_off_fence(i, f);
    }
    resolve_goal_walls(i);
    // Clamping after the pushes makes the field's bounds win over a push that would leave them.
    app_world_intents_x[i] = clamp_f32(app_world_intents_x[i], kSheepMinX, sheep_max_x());
    app_world_intents_y[i] = clamp_f32(app_world_intents_y[i], kSheepMinY, sheep_max_y());
    escape_corner(i, vx0, vy0);
}

namespace {

constexpr float kMapCell = ConstraintMap::kCell;
// Widens each marked region on every side, so that a point a rounding error outside the computed
// edge still falls in a marked bucket.
constexpr float kMapSpare = 2.0f;
// Beyond this magnitude a coordinate's bucket is not trusted to the pixel.
constexpr float kMapSafeCoordinate = ConstraintMap::kSafeCoordinate;

// NaN and infinities fail here as well, which makes mark_region fall back to the whole map.
bool map_safe(float v) {
    return v > -kMapSafeCoordinate && v < kMapSafeCoordinate;
}

// Coordinates beyond the grid share the first or last column, so marks and lookups must both go
// through this clamp to agree.
int32_t map_column(const ConstraintMap& map, float x) {
    return clamp_i32(f32_to_i32_sat(x / kMapCell), 0, map.columns - 1);
}

int32_t map_row(const ConstraintMap& map, float y) {
    return clamp_i32(f32_to_i32_sat(y / kMapCell), 0, map.rows - 1);
}

// Marks every bucket that [x0, x1] x [y0, y1] reaches.
void mark_region(ConstraintMap& map, float x0, float x1, float y0, float y1) {
    if (!map_safe(x0) || !map_safe(x1) || !map_safe(y0) || !map_safe(y1)) {
        map.everywhere = true;
        return;
    }
    // Sorting the ends keeps the region valid when an obstacle or goal has a negative size.
    const float left = min_f32(x0, x1) - kMapSpare;
    const float right = max_f32(x0, x1) + kMapSpare;
    const float top = min_f32(y0, y1) - kMapSpare;
    const float bottom = max_f32(y0, y1) + kMapSpare;
    const int32_t r0 = map_row(map, top);
    const int32_t r1 = map_row(map, bottom);
    const int32_t c0 = map_column(map, left);
    const int32_t c1 = map_column(map, right);
    // Buckets are stored row by row, and both end columns are included, hence the + 1.
    for (int32_t r = r0; r <= r1; ++r) memset(map.marked + c0 + r * map.columns, 1, static_cast<size_t>(c1 - c0 + 1));
}

}  // namespace

// Records the world as it stands during this call: if obstacles, blocking fences, goals or the
// field's size change, the map has to be built again.
void constraint_map_build(ConstraintMap& map) {
    map.everywhere = false;
    // The added one gives the far edge a bucket of its own: a width of exactly three cells makes
    // four columns, unless the cap is lower. There is always at least one.
    map.columns = clamp_i32(f32_to_i32_sat(world_width_or_default() / kMapCell), 0, ConstraintMap::kMaxColumns - 1) + 1;
    map.rows = clamp_i32(f32_to_i32_sat(world_height_or_default() / kMapCell), 0, ConstraintMap::kMaxRows - 1) + 1;
    memset(map.marked, 0, static_cast<size_t>(map.columns * map.rows));

    const int32_t obstacles = world_obstacle_limit();
    for (int32_t o = 0; o < obstacles; ++o) {
        const float x = app_world_obstacles_x[o];
        const float y = app_world_obstacles_y[o];
        // The whole grown box is marked, inside included, since a sheep anywhere in it is pushed
        // out.
        mark_region(map, x - kMargin, (x + app_world_obstacles_w[o]) + kMargin, y - kMargin,
                    (y + app_world_obstacles_h[o]) + kMargin);
    }
    const int32_t fences = world_fence_limit();
    for (int32_t f = 0; f < fences; ++f) {
        if (!fence_blocks_sheep(f)) continue;
        const float x1 = app_world_fences_x1[f];
        const float y1 = app_world_fences_y1[f];
        const float x2 = app_world_fences_x2[f];
        const float y2 = app_world_fences_y2[f];
        if (x1 == x2) {
            mark_region(map, x1 - kMargin, x1 + kMargin, min_f32(y1, y2) - kMargin, max_f32(y1, y2) + kMargin);
        }
        if (y1 == y2) {
            mark_region(map, min_f32(x1, x2) - kMargin, max_f32(x1, x2) + kMargin, y1 - kMargin, y1 + kMargin);
        }
    }
    const int32_t goals = world_goal_limit();
    for (int32_t g = 0; g < goals; ++g) {
        if (!goal_has_walls(app_world_goals_kind[g])) continue;
        const float x = app_world_goals_x[g];
        const float y = app_world_goals_y[g];
        const float right = x + app_world_goals_w[g];
        const float bottom = y + app_world_goals_h[g];
        // Four bands rather than the full rectangle, matching resolve_goal_walls. The gate's
        // stretch is marked too, because it is open only to some sheep and only for a time.
        mark_region(map, x - kMargin, x + kMargin, y - kMargin, bottom + kMargin);
        mark_region(map, right - kMargin, right + kMargin, y - kMargin, bottom + kMargin);
        mark_region(map, x - kMargin, right + kMargin, y - kMargin, y + kMargin);
        mark_region(map, x - kMargin, right + kMargin, bottom - kMargin, bottom + kMargin);
    }
    // The field's edge: the clamp, and the corner escape that needs a sheep
    // exactly on it.
    const float max_x = sheep_max_x();
    const float max_y = sheep_max_y();
    // One below the limit, as map_safe excludes the limit itself; using it would set everywhere on
    // every build.
    const float far = kMapSafeCoordinate - 1.0f;
    mark_region(map, -far, kSheepMinX, -far, far);
    mark_region(map, max_x, far, -far, far);
    mark_region(map, -far, far, -far, kSheepMinY);
    mark_region(map, -far, far, max_y, far);
}

// The range check has to come before the intents are read as arguments for the call.
void resolve_sheep_collisions_mapped(const ConstraintMap& map, int32_t i) {
    if (!sheep_in_range(i)) return;
    resolve_sheep_collisions_at(map, i, app_world_intents_x[i], app_world_intents_y[i]);
}
