// One summary per tick of the free part of the flock and of the dog relative
// to it, kept in a ring of the last 600 (ten seconds). Nothing reads them
// back; they are world state all the same, compared by replays bit for bit.
#pragma once

// Computes this tick's sample into app.world.observations and pushes it into
// the ring.
void record_observation();

// What the tick's commit knows of the neighbour lists when they were made
// this tick from the positions the sheep held until the commit: the largest
// distance a free sheep has moved since, on either axis, and a square within
// which every unsettled sheep stood on each free sheep's list.
struct ListedReach {
    float moved;
    float reach_square;
};

// The same sample, taking the nearest pair from the listed neighbours where
// the reach shows that the nearest pair is among them (and searching for it
// where not).
void record_observation_after_search(const ListedReach& reach);

// The same sample with the nearest pair found as the plain scan finds it:
// the root of every pair's distance, the least kept.
void record_observation_every_pair();

// The smallest distance between two free sheep as record_observation finds
// it among the buckets, whatever the flock's size (it tests every pair of a
// small flock instead): 1000000 when there is no pair.
float observation_min_spacing_bucketed();
