// Writing the game's state through the replay's snapshot operations and
// hashing it: the check behind every checkpoint and the final tick.
#pragma once

#include <cstdint>

#include "replay/replay_types.h"

// Writes the state into buffer (the descriptor's required_bytes) and hashes
// it. 1 on success; 0 with the failure recorded in the receipt.
int32_t replay_snapshot_hash(ReplayContext* context, uint8_t* buffer, char out[65]);

// After tick: at a checkpoint or the final tick, hashes the state and
// compares it with the recording's digest. 0 to go on, 1 once the final
// state verified; a replay status code on a failure.
int32_t replay_verify_tick(ReplayContext* context, uint64_t tick);
