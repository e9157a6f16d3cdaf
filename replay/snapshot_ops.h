// The host's handle on the game's state snapshot: the three functions the
// executable exports by name, reached only through a SnapshotOps value.
#pragma once

#include <cstdint>

#include "replay/replay_types.h"

// The game module's exports (the host's own declaration of them).
extern "C" {
int32_t kavrin_replay_state_snapshot_size();
int32_t kavrin_replay_state_snapshot_write(uint8_t* buffer, int32_t length);
int32_t kavrin_replay_state_snapshot_restore(const uint8_t* buffer, int32_t length);
}

// Ignore the context and forward to the exports.
int32_t snapshot_ops_size(void* context);
int32_t snapshot_ops_write(void* context, uint8_t* buffer, int32_t length);
int32_t snapshot_ops_restore(void* context, const uint8_t* buffer, int32_t length);

// Fills out with an empty context and the three operations, and returns it.
SnapshotOps snapshot_ops(SnapshotOps* out);
// The same, by value alone.
SnapshotOps snapshot_ops();
