// One summary per tick of the free part of the flock and of the dog relative
// to it, kept in a ring of the last 600 (ten seconds). Nothing reads them
// back; they are world state all the same, compared by replays bit for bit.
#pragma once

// Computes this tick's sample into app.world.observations and pushes it into
// the ring.
void record_observation();

// The same sample with the nearest pair found as the plain scan finds it:
// the root of every pair's distance, the least kept.
void record_observation_every_pair();

// The smallest distance between two free sheep as record_observation finds
// it among the buckets, whatever the flock's size (it tests every pair of a
// small flock instead): 1000000 when there is no pair.
float observation_min_spacing_bucketed();
