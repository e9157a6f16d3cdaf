// A scratch bucket grid over sheep positions, for finding the few sheep near
// a point without testing every pair. It only narrows a search: callers test
// each candidate exactly as they would without it, so the grid changes which
// pairs are looked at, never what a pair gives.
//
// Buckets are squares of `cell` px from the world origin; positions outside
// the covered area fall into the edge buckets, so a bucket may hold more
// than its square, never less. Two positions whose coordinates both differ
// by at most cell - 1 lie in the same or adjacent buckets.
//
// The buckets are packed one after another in row-major order, each with its
// slots ascending and their positions beside them: the buckets of one row
// from column a to column b are the single span start[a + row * columns] ..
// start[b + 1 + row * columns], scanned without chasing links.
#pragma once

#include <cstdint>

#include "game/world/world_model.h"

// Beyond this magnitude (or for NaN and infinities) the rounding of a
// coordinate divided by the cell size is no longer negligible against the
// margin above; a caller that meets such a position searches everything.
constexpr float kFlockGridSafeCoordinate = 65536.0f;

struct FlockGrid {
    // Room for 24 px buckets over the largest fields.
    static constexpr int32_t kMaxColumns = 128;
    static constexpr int32_t kMaxRows = 80;
    float cell = 1.0f;
    int32_t columns = 1;
    int32_t rows = 1;
    int32_t start[kMaxColumns * kMaxRows + 1];  // first packed entry of each bucket; the last is the total
    int32_t slot[kSheepCapacity];               // packed entries: the sheep's slot
    float x[kSheepCapacity];                    // and its position, copied bit for bit
    float y[kSheepCapacity];
};

// True when x is a finite value of safe magnitude.
bool flock_grid_safe(float x);

// Buckets every slot s below `count` for which `member(s)` holds, at (xs[s],
// ys[s]). Within a bucket the slots are listed in ascending order. False
// (and nothing usable) when a member's position is not safe.
template <typename Member>
bool flock_grid_build(FlockGrid& grid, float cell, const float* xs, const float* ys, int32_t count, Member member);

// Bucket column and row of a position.
int32_t flock_grid_column(const FlockGrid& grid, float x);
int32_t flock_grid_row(const FlockGrid& grid, float y);

// Sets the grid's size for the current field.
void flock_grid_size(FlockGrid& grid, float cell);

template <typename Member>
bool flock_grid_build(FlockGrid& grid, float cell, const float* xs, const float* ys, int32_t count, Member member) {
    flock_grid_size(grid, cell);
    const int32_t buckets = grid.columns * grid.rows;
    int32_t bucket[kSheepCapacity];
    int32_t cursor[FlockGrid::kMaxColumns * FlockGrid::kMaxRows];
    for (int32_t b = 0; b <= buckets; ++b) grid.start[b] = 0;
    // Counted into the entry after each bucket's, then summed into starts.
    for (int32_t s = 0; s < count; ++s) {
        bucket[s] = -1;
        if (!member(s)) continue;
        if (!flock_grid_safe(xs[s]) || !flock_grid_safe(ys[s])) return false;
        bucket[s] = flock_grid_column(grid, xs[s]) + flock_grid_row(grid, ys[s]) * grid.columns;
        grid.start[bucket[s] + 1] = grid.start[bucket[s] + 1] + 1;
    }
    for (int32_t b = 0; b < buckets; ++b) {
        grid.start[b + 1] = grid.start[b + 1] + grid.start[b];
        cursor[b] = grid.start[b];
    }
    // Ascending slots, each at its bucket's end: every bucket lists ascending.
    for (int32_t s = 0; s < count; ++s) {
        if (bucket[s] < 0) continue;
        const int32_t n = cursor[bucket[s]];
        cursor[bucket[s]] = n + 1;
        grid.slot[n] = s;
        grid.x[n] = xs[s];
        grid.y[n] = ys[s];
    }
    return true;
}
