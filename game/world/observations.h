// One summary per tick of the free part of the flock and of the dog relative
// to it, kept in a ring of the last 600 (ten seconds). Nothing reads them
// back; they are world state all the same, compared by replays bit for bit.
#pragma once

// Computes this tick's sample into app.world.observations and pushes it into
// the ring.
void record_observation();

// Smallest distance between two free sheep, every pair compared as the rule
// is written: the reference for the faster scan that record_observation uses.
float observation_min_spacing_every_pair();
