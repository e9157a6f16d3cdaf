// The world of one course in play: its enumerations, capacities and the
// values every part of the world step derives from the state.
//
// The records themselves are the registered globals of state_globals.h,
// stored field by field (app_world_sheep_x[i], app_world_goals_tag[g], ...).
// Coordinates are world pixels, x to the right and y downwards; velocities
// are pixels per tick. Everything here reads only those globals.
//
// A replay can restore any bytes into the world, so a count scalar read from
// state is never trusted as a loop bound on its own: loops go up to the
// world_*_limit() values below, which are the count clamped into the
// collection's capacity (and equal to the count in every state a course
// start and the world step can produce).
#pragma once

#include <cstdint>

#include "guest_runtime/state_globals.h"

// --- Enumerations (stored as i32 fields) -----------------------------------

namespace GoalKind {
constexpr int32_t pen = 0;      // walled, gate opening in the left wall
constexpr int32_t pasture = 1;  // open, sheep dwell 120 ticks
constexpr int32_t barn = 2;     // walled like a pen
}  // namespace GoalKind
// Any other kind is an open goal with a dwell of 90 ticks.

namespace GoalPhase {
constexpr int32_t open = 0;     // filling
constexpr int32_t hold = 1;     // sheep dwelling, or progress beyond the delivered share
constexpr int32_t secured = 2;  // every required sheep delivered; the gate stays shut
}  // namespace GoalPhase

namespace FenceKind {
constexpr int32_t plain = 0;   // blocks dog and sheep
constexpr int32_t hurdle = 1;  // blocks sheep only
constexpr int32_t gate = 2;    // blocks both unless its latch is held
}  // namespace FenceKind

namespace ObstacleKind {
constexpr int32_t block1 = 1;  // the three solid blocks act alike; drawn differently
constexpr int32_t block2 = 2;
constexpr int32_t block3 = 3;
constexpr int32_t cart = 8;   // moves along its slide axis
constexpr int32_t water = 9;  // blocks sheep; the dog wades through
}  // namespace ObstacleKind

// A cart's slide value that moves it along y; every other value moves it
// along x.
constexpr int32_t kCartSlideX = 1;
constexpr int32_t kCartSlideY = 2;

namespace Temper {
constexpr int32_t normal = 0;
constexpr int32_t ram = 1;       // neighbours are drawn towards it
constexpr int32_t stubborn = 2;  // feels the dog from closer
constexpr int32_t skittish = 3;  // feels the dog from farther
}  // namespace Temper

namespace UiScreen {
constexpr int32_t loading = 0;
constexpr int32_t menu = 1;
constexpr int32_t courses = 2;
constexpr int32_t settings = 3;
constexpr int32_t playing = 4;
constexpr int32_t paused = 5;
constexpr int32_t results = 6;
}  // namespace UiScreen

// --- Capacities --------------------------------------------------------------

constexpr int32_t kCourseCount = 30;
constexpr int32_t kSheepCapacity = 500;
constexpr int32_t kGoalCapacity = 4;
constexpr int32_t kFenceCapacity = 96;
constexpr int32_t kObstacleCapacity = 16;
constexpr int32_t kSurfaceCapacity = 8;
constexpr int32_t kLatchCapacity = 4;
constexpr int32_t kSpawnBlockCapacity = 6;
constexpr int32_t kNeighborSlots = 10;    // per sheep, at i * 10 + k
constexpr int32_t kAttractionSlots = 5;   // per sheep, at i * 5 + k
constexpr int32_t kGridColumns = 20;
constexpr int32_t kGridRows = 8;
constexpr int32_t kGridCells = kGridColumns * kGridRows;
constexpr int32_t kObservationHistoryCapacity = 600;

static_assert(kv_capacity::app_levels_count == kCourseCount);
static_assert(kv_capacity::app_world_sheep_x == kSheepCapacity);
static_assert(kv_capacity::app_world_intents_x == kSheepCapacity);
static_assert(kv_capacity::app_world_goals_x == kGoalCapacity);
static_assert(kv_capacity::app_world_fences_x1 == kFenceCapacity);
static_assert(kv_capacity::app_world_obstacles_x == kObstacleCapacity);
static_assert(kv_capacity::app_world_surfaces_x == kSurfaceCapacity);
static_assert(kv_capacity::app_world_latches_x == kLatchCapacity);
static_assert(kv_capacity::app_world_spawn_blocks_x == kSpawnBlockCapacity);
static_assert(kv_capacity::app_world_neighbor_ids == kSheepCapacity * kNeighborSlots);
static_assert(kv_capacity::app_world_attraction_intent_ids == kSheepCapacity * kAttractionSlots);
static_assert(kv_capacity::app_world_attraction_source_ids == kSheepCapacity * kAttractionSlots);
static_assert(kv_capacity::app_world_grid_head == kGridCells);
static_assert(kv_capacity::app_world_grid_next == kSheepCapacity);
static_assert(kv_capacity::app_world_observation_history_sample_id == kObservationHistoryCapacity);

// --- Fixed field geometry ------------------------------------------------------

// The left and top border fences; the right and bottom ones follow the field
// size (border_right_x, border_bottom_y).
constexpr float kBorderLeftX = 18.0f;
constexpr float kBorderTopY = 110.0f;
// Everything stays below the HUD band at the top of the field.
constexpr float kSheepMinX = 28.0f;
constexpr float kSheepMinY = 122.0f;
constexpr float kDogMinX = 30.0f;
constexpr float kDogMinY = 122.0f;
constexpr float kDogTargetMinX = 32.0f;
constexpr float kDogTargetMinY = 122.0f;
// Field size of a world whose size is unset (no course started yet).
constexpr float kDefaultWorldWidth = 1600.0f;
constexpr float kDefaultWorldHeight = 720.0f;

// --- Derived values -------------------------------------------------------------
// W and H below are the defaulted field sizes.

// world_width when it is greater than 0, else 1600 (a NaN width too).
float world_width_or_default();
// world_height when it is greater than 0, else 720.
float world_height_or_default();

// W - 28 and H - 36: sheep stay within [28, W - 28] x [122, H - 36].
float sheep_max_x();
float sheep_max_y();
// W - 30 and H - 30: the dog stays within [30, W - 30] x [122, H - 30].
float dog_max_x();
float dog_max_y();
// W - 32: the dog's target stays within [32, W - 32] x [122, H - 30].
float dog_target_max_x();
// W - 18 and H - 24: the right and bottom border fences.
float border_right_x();
float border_bottom_y();

// Goal geometry of goal index g. g must be below the goal capacity (callers
// test it against the goal count first); any other g reads nothing and gives
// 0 (false for goal_not_secured).
float goal_center_y(int32_t g);     // y + 0.5 * h
float goal_gate_margin(int32_t g);  // the stored gate_margin
float goal_gate_top(int32_t g);     // goal_center_y - gate_margin
float goal_gate_bottom(int32_t g);  // goal_center_y + gate_margin
bool goal_not_secured(int32_t g);   // phase is not secured

// Pens and barns have walls with a gate opening in the left wall.
bool goal_has_walls(int32_t kind);
// Ticks a sheep must dwell in a goal of this kind to settle: 120 in a
// pasture, 90 in every other kind.
int32_t goal_dwell_ticks(int32_t kind);

// More than one goal: sheep are then drawn in their tag's colour.
bool has_several_goals();

// Sheep of the spawn blocks whose tag is `tag`.
int32_t spawn_count_for_tag(int32_t tag);
// Sheep of all spawn blocks.
int32_t total_spawn_count();

// --- Loop bounds from state ------------------------------------------------------
// Each count scalar clamped into [0, capacity]; equal to the count itself in
// every state the game produces.

int32_t world_sheep_limit();        // active_count
int32_t world_goal_limit();         // goal_count
int32_t world_fence_limit();        // fence_count
int32_t world_obstacle_limit();     // obstacle_count
int32_t world_surface_limit();      // surface_count
int32_t world_latch_limit();        // latch_count
int32_t world_spawn_block_limit();  // spawn_block_count
int32_t world_observation_limit();  // observation_history_count
