// The layouts of the 30 courses: what build_course_layout appends to the
// world's static collections for each course.
#pragma once

#include <cstdint>

// Appends course `course`'s border fences, fences, hurdles, gates, plates,
// obstacles, water, carts, surfaces, slopes, goals and spawn blocks in its
// fixed order (the order fixes every index the game refers to: a gate names
// its plate by index, goals are tested in index order) and sets the dog's
// start. Any course outside 0..29 builds nothing. Expects a reset world.
void build_course_layout(int32_t course);
