// Writing the game's state through the replay's snapshot operations and
// hashing it: the check behind every checkpoint and the final tick.
#pragma once

#include <cstdint>

#include "replay/replay_types.h"

// Writes the state into buffer (the descriptor's required_bytes) and hashes
// it. 1 on success; 0 with the failure recorded in the receipt.
int32_t replay_snapshot_hash(ReplayContext* context, uint8_t* buffer, char out[65]);

// Moves the segment cursor to the segment covering tick and applies its
// changes on the first tick of its run. 1 on success; 0 with the failure
// recorded.
int32_t replay_advance_segment(ReplayContext* context, uint64_t tick);
