// Keeps one sheep's intent out of obstacles, off blocking fences, outside the
// walls of pens and barns (except through its own goal's gate) and inside the
// field. Works on the intent only; the committed sheep is not touched.
#pragma once

#include <cstdint>

// All constraints on intent i, then the corner escape with the intent
// velocity as it was on entry.
void resolve_sheep_collisions(int32_t sheep);

// The walls of every walled goal. Each goal's four tests all read the intent
// position as it was before that goal's first test.
void resolve_goal_walls(int32_t sheep);

// A sheep pressed into a field corner and still heading out of it on both
// axes steps 4 px out along one wall: the one leading away from the dog.
void escape_corner(int32_t sheep, float vx, float vy);

// Where in the field a constraint can act: buckets of 48 px, marked where an
// obstacle, a blocking fence, a wall of a walled goal or the field's edge
// reaches (with 2 px to spare for rounding). An intent in an unmarked bucket
// is left exactly as it is by resolve_sheep_collisions, so the call can be
// skipped. A map holds while the world stands still: obstacles, fences and
// their plates, goal phases and the field size as they were when it was made.
struct ConstraintMap {
    static constexpr int32_t kMaxColumns = 64;
    static constexpr int32_t kMaxRows = 64;
    static constexpr float kCell = 48.0f;
    // Beyond this magnitude a coordinate's bucket is not trusted to the pixel.
    static constexpr float kSafeCoordinate = 65536.0f;
    int32_t columns = 1;
    int32_t rows = 1;
    bool everywhere = true;  // a bound that is not a finite number: never skip
    uint8_t marked[kMaxColumns * kMaxRows];
};

void constraint_map_build(ConstraintMap& map);

// True when the map shows that no constraint reaches an intent at (x, y).
// Inline, as every sheep asks it once in the intents and again after every
// separation pass that touched it; the bucket is the one mark_region counts
// in, x / kCell truncated and clamped into the map (a safe coordinate's
// quotient is well inside the i32 range, so it converts as it stands).
inline bool constraint_map_clear(const ConstraintMap& map, float x, float y) {
    if (map.everywhere) return false;
    if (!(x > -ConstraintMap::kSafeCoordinate && x < ConstraintMap::kSafeCoordinate) ||
        !(y > -ConstraintMap::kSafeCoordinate && y < ConstraintMap::kSafeCoordinate)) {
        return false;
    }
    int32_t c = static_cast<int32_t>(x / ConstraintMap::kCell);
    int32_t r = static_cast<int32_t>(y / ConstraintMap::kCell);
    c = c < 0 ? 0 : (c > map.columns - 1 ? map.columns - 1 : c);
    r = r < 0 ? 0 : (r > map.rows - 1 ? map.rows - 1 : r);
    return !map.marked[c + r * map.columns];
}

// resolve_sheep_collisions(i), skipped where the map shows it would change
// nothing.
void resolve_sheep_collisions_mapped(const ConstraintMap& map, int32_t sheep);

// The same for a sheep slot the caller knows to be below the capacity, with
// the map's answer taken here: only a sheep the map cannot clear makes the
// call.
inline void resolve_sheep_collisions_at(const ConstraintMap& map, int32_t sheep, float x, float y) {
    if (!constraint_map_clear(map, x, y)) resolve_sheep_collisions(sheep);
}
