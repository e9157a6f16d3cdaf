// Candidates kept across ticks for the neighbour search: for every sheep,
// the unsettled sheep that stood within a radius of it when its candidates
// were taken, a little beyond its tenth. While no sheep has moved far enough
// for one outside that radius to come nearer than the tenth candidate, the
// list is the ten first of the candidates, which is far less work than a
// search. Every tick checks that bound afresh from the positions alone, and
// sheep that fail it take their candidates again, so the lists are the ones
// a search gives whatever happened between ticks.
//
// The candidates are scratch, not world state: nothing is hashed or saved.
#pragma once

#include <cstdint>

// Every sheep's list below `flock` from the kept candidates (taken again
// where needed): the entries into app_world_neighbor_ids, the lengths into
// counts[] and each sheep's cell of the world grid into cells[]. False,
// with no list written and the candidates dropped, when a position is too
// large or not finite to be bounded safely.
bool neighbor_candidates_lists(int32_t flock, int32_t* counts, int32_t* cells);

// For every sheep below `flock`, a squared distance that its tenth list
// entry cannot lie beyond, from last tick's lists (whatever they hold): the
// farthest of ten different free sheep within the radius that the list
// names, or the radius's square when it names no such ten.
void neighbor_list_bounds(int32_t flock, float* bounds);

// What the last call did, for tests and benchmarks: whether it took every
// sheep's candidates afresh, whether it made the present positions the ones
// displacements are measured from, how many sheep took their candidates
// again, and how many candidates all sheep kept together.
struct NeighborCandidateStats {
    bool fresh = false;
    int32_t epochs = 0;
    int32_t retaken = 0;
    int32_t candidates = 0;
};
NeighborCandidateStats neighbor_candidates_last_stats();
