/*
 * Sizes the bucket grid to the world and screens coordinates, NaN failing both comparisons.
 */
#include "game/world/flock_grid.h"

#include "guest_runtime/maths.h"

bool flock_grid_safe(float x) {
    return x > -kFlockGridSafeCoordinate && x < kFlockGridSafeCoordinate;
}

void flock_grid_size(FlockGrid& grid, float cell) {
    grid.cell = cell;
    // Width 480 at cell 24 gives 21 columns, the last taking x = 480.
    grid.columns = clamp_i32(f32_to_i32_sat(world_width_or_default() / cell), 0, FlockGrid::kMaxColumns - 1) + 1;
    grid.rows = clamp_i32(f32_to_i32_sat(world_height_or_default() / cell), 0, FlockGrid::kMaxRows - 1) + 1;
}
