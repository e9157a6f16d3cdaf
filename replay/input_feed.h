// The replay's input: the recorded lanes written into the host frame before
// each tick, in place of live input.
#pragma once

#include <cstdint>

#include "replay/replay_types.h"

// Fills the host frame's lanes (all zero but the observed ones) for tick,
// which must be the next one. 0 on success; a replay status code otherwise.
int32_t replay_input_for_tick(ReplayContext* context, uint64_t tick, int32_t* host_i32,
                              int32_t i32_lanes, float* host_f32, int32_t f32_lanes);

// Moves the segment cursor to the segment covering tick and applies its
// changes on the first tick of its run. 1 on success; 0 with the failure
// recorded.
int32_t replay_advance_segment(ReplayContext* context, uint64_t tick);
