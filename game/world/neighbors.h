// The flock's neighbour search: for every sheep, the up to 10 nearest other
// unsettled sheep within 140 px, nearest first, ties to the lower identity.
#pragma once

#include <cstdint>

// Rebuilds the 20 x 8 cell grid (kept as world state) and every neighbour
// list from the committed positions: from the candidates kept across ticks
// (neighbor_candidates.h), testing every pair of a flock of a few, and by
// the bucketed search where no bound holds for the positions.
void build_neighbor_lists();

// The bucketed search whatever the flock's size, from no kept candidates;
// the same lists.
void build_neighbor_lists_bucketed();

// The same lists from testing every ordered pair: what build_neighbor_lists
// falls back to when the flock cannot be bucketed, and what its bucketed
// search must match.
void build_neighbor_lists_every_pair();

// Entries of sheep i's neighbour list that may be read: its count within
// 0..10, whatever a restored count says.
int32_t neighbor_list_length(int32_t sheep);

// A list entry names a sheep slot; one outside the flock is skipped.
constexpr bool sheep_slot_in_flock(int32_t slot, int32_t flock) {
    return slot >= 0 && slot < flock;
}
