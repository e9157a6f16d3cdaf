// The dog: steering towards the player's target, sliding out of whatever it
// runs into, and barking.
#pragma once

#include <cstdint>

// One tick of the dog: accelerate towards the target with damping and a soft
// speed limit, move, settle against obstacles, fences and walls, turn the
// heading. A dog that has never been given a target does nothing at all.
void steer_dog();

// Pushes the dog out of solid obstacles (water excepted), blocking fences and
// the walls of pens and barns, then clamps it into the field. Every test reads
// the dog's position as the tests before it left it.
void resolve_dog_collisions();

// Starts a bark when the course allows it and neither a bark nor its cooldown
// is running: 1 when it starts, else 0 with nothing changed.
int32_t bark();

// How much nearer than it is a sheep of this temper feels the dog: its squared
// distance is scaled by the square of this factor. Stubborn sheep feel the dog
// later, skittish ones earlier, and a running bark reaches everyone farther.
float temper_distance_factor(int32_t temper);

// Squared radius within which the dog counts as arrived at its target.
float dog_arrival_radius_sq(float target_y);

// The one fence along the whole bottom border, against which the dog keeps a
// narrower margin so it can reach the lowest row of the field.
bool is_bottom_border_fence(float x1, float y1, float x2, float y2);
