// Putting a loaded replay's recorded initial state into the game before
// its first tick.
#pragma once

#include <cstdint>

#include "replay/replay_types.h"

// Builds the recorded state, checks it against its digest, restores it
// through ops (kept in the context for the run) and checks what the game
// writes back. 0 on success; a replay status code otherwise.
int32_t replay_apply_initial_state(ReplayContext* context, const SnapshotOps* ops);
