// Starting a course: the only way a world begins. The world is cleared, the
// course's layout built, the flock placed from the spawn blocks, each goal
// told how many sheep it must receive, the dog put at its start, the camera
// placed, and the screen switched to playing.
#pragma once

#include <cstdint>

// Starts course `course`, clamped into 0..29 (so any value is accepted).
void start_level(int32_t course);

// Clears the world's counters, collections and per-sheep flock state, and
// nothing else: the field size and course index are already the new
// course's, the dog is placed by start_level, and stale records beyond the
// new counts are never read.
void reset_world();

// Places the flock of the built layout, in spawn-block order, for course
// `course` (which seeds the jitter and the identities).
void spawn_sheep(int32_t course);
