// One tick of the running course. The order of the steps is part of the
// behaviour: the same world and input give the same next world bit for bit
// only in this order.
#pragma once

// Advances the world by one tick while the playing screen is up; on any other
// screen it changes nothing, not even the tick.
void world_step();

// The same tick with every pair of sheep tested directly wherever
// world_step narrows them with buckets: the neighbour lists, the separation
// passes and the observation's nearest pair. It gives the same next world
// bit for bit; it is the plain reference the step's searches answer to.
void world_step_every_pair();
