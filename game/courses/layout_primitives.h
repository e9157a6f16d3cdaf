// The appends from which every course layout is built. Each writes the next
// free entry of its world collection and raises the collection's count; an
// append to a full collection is ignored, and so are the follow-up writes of
// the wrappers (hurdle, gate, water, cart, slope, temper), which act only
// when the count rose.
//
// Layouts run right after the world was reset, so the counts start at 0;
// a count outside [0, capacity) is treated as full all the same.
#pragma once

#include <cstdint>

// The four border fences of the defaulted field size, top, left, right,
// bottom (fence indices 0 to 3 of every course).
void add_border_fences();

// A plain fence (kind plain, link -1).
void add_fence(float x1, float y1, float x2, float y2);
// A fence the dog jumps and sheep cannot cross.
void add_hurdle(float x1, float y1, float x2, float y2);
// A gate opened while pressure plate `plate` is held.
void add_gate(float x1, float y1, float x2, float y2, int32_t plate);
// A pressure plate, not held.
void add_latch(float x, float y, float w, float h);
// A still obstacle of the given kind.
void add_obstacle(float x, float y, float w, float h, int32_t kind);
void add_water(float x, float y, float w, float h);
// A cart moving along x (slide 1) or y (slide 2) between lo and hi at a
// signed speed in px per tick.
void add_cart(float x, float y, float w, float h, int32_t slide, float lo, float hi, float speed);
// A slowing surface: drag scales a sheep's intent velocity, hesitation adds
// stress per tick.
void add_surface(float x, float y, float w, float h, float drag, float hesitation);
// A surface that only pushes (drag 1, no hesitation): the pull of a slope.
void add_slope(float x, float y, float w, float h, float push_x, float push_y);
// A goal with nothing required or delivered yet (the course start fills in
// required from the spawn blocks).
void add_goal(float x, float y, float w, float h, int32_t kind, int32_t tag, float gate_margin);
// A spawn block of normal sheep; the count is cut so that the course never
// spawns more sheep than there are slots.
void add_spawn_block(float x, float y, int32_t cols, int32_t count, int32_t tag);
// A spawn block whose every `every`-th sheep has `temper`; stubborn and
// skittish sheep are what enable barking on a course.
void add_spawn_block_with_temper(float x, float y, int32_t cols, int32_t count, int32_t tag,
                                 int32_t temper, int32_t every);
void set_dog_start(float x, float y);
