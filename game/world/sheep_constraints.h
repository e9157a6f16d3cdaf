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
