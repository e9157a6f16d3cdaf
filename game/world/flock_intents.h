// What every sheep means to do this tick: flee the dog, keep its distance,
// follow alarmed neighbours and rams, wander when calm. Intents are formed
// from the state committed at the end of the previous tick and the dog of
// this tick, so no sheep sees another's intent.
#pragma once

#include <cstdint>

struct ConstraintMap;

// Fills every sheep's intent, in slot order, ending with its constraints,
// skipped where the map (made for the world as it stands) shows they cannot
// act; without a map one is made for the call.
void compute_sheep_intents(const ConstraintMap& constraints);
void compute_sheep_intents();

// The same intents formed one sheep at a time, the plain way: the reference
// the flock's pass side by side answers to.
void compute_sheep_intents_one_by_one(const ConstraintMap& constraints);

// One of 16 directions (0 up, 4 right, 8 down, 12 left) for a velocity; too
// slow a velocity keeps the previous direction, clamped into 0..15.
int32_t facing_from_velocity(float vx, float vy, int32_t previous);

// Each sheep may wander during 54 ticks of every 240, at an offset of its own,
// in one of 8 directions that reverses every other cycle.
int32_t wander_phase(int32_t identity, int32_t tick);
int32_t wander_cycle(int32_t identity, int32_t tick);
bool wander_window_open(int32_t identity, int32_t tick);
float wander_cos(int32_t identity, int32_t cycle);
float wander_sin(int32_t identity, int32_t cycle);
