/*
 * Turns the raw world globals into the field bounds, gate edges, loop limits and spawn totals that
 * the rest of the game works with. Nothing is cached or written, so an answer holds only until the
 * globals behind it change. The bounds rest on the two defaulting size functions and the gate
 * edges on goal_center_y, so a change in those moves everything derived from them.
 */
#include "game/world/world_model.h"

#include "guest_runtime/maths.h"

namespace {

// Tests against the capacity, not the goal count: an index past the goals in use but below 4
// passes and reads whatever its slot holds.
bool goal_index_valid(int32_t g) {
    return g >= 0 && g < kGoalCapacity;
}

}  // namespace

// "Greater than 0" rather than "not 0": a restored state can hold a negative
// or NaN size, and both fall back to the default field.
float world_width_or_default() {
    const float w = app_world_world_width;
    return w > 0.0f ? w : kDefaultWorldWidth;
}

float world_height_or_default() {
    const float h = app_world_world_height;
    return h > 0.0f ? h : kDefaultWorldHeight;
}

// At the default width of 1600 this is 1572, 10 px inside the right border fence at 1582.
float sheep_max_x() {
    return world_width_or_default() - 28.0f;
}

float sheep_max_y() {
    return world_height_or_default() - 36.0f;
}

float dog_max_x() {
    return world_width_or_default() - 30.0f;
}

float dog_max_y() {
    return world_height_or_default() - 30.0f;
}

float dog_target_max_x() {
    return world_width_or_default() - 32.0f;
}

float border_right_x() {
    return world_width_or_default() - 18.0f;
}

float border_bottom_y() {
    return world_height_or_default() - 24.0f;
}

float goal_center_y(int32_t g) {
    if (!goal_index_valid(g)) return 0.0f;
    const float half = 0.5f * app_world_goals_h[g];
    return app_world_goals_y[g] + half;
}

float goal_gate_margin(int32_t g) {
    if (!goal_index_valid(g)) return 0.0f;
    return app_world_goals_gate_margin[g];
}

// The margin is half the opening: a goal with y 300, h 200 and margin 40 has its centre at 400 and
// its gate from 360 to 440.
float goal_gate_top(int32_t g) {
    if (!goal_index_valid(g)) return 0.0f;
    return goal_center_y(g) - goal_gate_margin(g);
}

float goal_gate_bottom(int32_t g) {
    if (!goal_index_valid(g)) return 0.0f;
    return goal_center_y(g) + goal_gate_margin(g);
}

bool goal_not_secured(int32_t g) {
    if (!goal_index_valid(g)) return false;
    // Any stored phase other than secured counts as not secured, even one outside the enumeration.
    return app_world_goals_phase[g] != GoalPhase::secured;
}

bool goal_has_walls(int32_t kind) {
    return kind == GoalKind::pen || kind == GoalKind::barn;
}

int32_t goal_dwell_ticks(int32_t kind) {
    return kind == GoalKind::pasture ? 120 : 90;
}

bool has_several_goals() {
    return app_world_goal_count > 1;
}

int32_t world_sheep_limit() {
    // A stored count of 700 gives 500 and one of -3 gives 0, so a loop up to this limit stays
    // inside the arrays.
    return clamp_i32(app_world_active_count, 0, kSheepCapacity);
}

int32_t world_goal_limit() {
    return clamp_i32(app_world_goal_count, 0, kGoalCapacity);
}

int32_t world_fence_limit() {
    return clamp_i32(app_world_fence_count, 0, kFenceCapacity);
}

int32_t world_obstacle_limit() {
    return clamp_i32(app_world_obstacle_count, 0, kObstacleCapacity);
}

int32_t world_surface_limit() {
    return clamp_i32(app_world_surface_count, 0, kSurfaceCapacity);
}

int32_t world_latch_limit() {
    return clamp_i32(app_world_latch_count, 0, kLatchCapacity);
}

int32_t world_spawn_block_limit() {
    return clamp_i32(app_world_spawn_block_count, 0, kSpawnBlockCapacity);
}

int32_t world_observation_limit() {
    return clamp_i32(app_world_observation_history_count, 0, kObservationHistoryCapacity);
}

// Sums wrap rather than overflow: stored counts are only bounded in states
// the layouts made.
int32_t spawn_count_for_tag(int32_t tag) {
    int32_t sum = 0;
    const int32_t blocks = world_spawn_block_limit();
    for (int32_t j = 0; j < blocks; ++j) {
        // Several blocks may share a tag and their counts add up; with no matching block the sum
        // stays 0.
        if (app_world_spawn_blocks_tag[j] == tag) sum = wrap_add_i32(sum, app_world_spawn_blocks_count[j]);
    }
    return sum;
}

int32_t total_spawn_count() {
    int32_t sum = 0;
    const int32_t blocks = world_spawn_block_limit();
    for (int32_t j = 0; j < blocks; ++j) sum = wrap_add_i32(sum, app_world_spawn_blocks_count[j]);
    return sum;
}
