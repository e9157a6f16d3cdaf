// The host's handle on the game's state snapshot: the three functions that
// the game's entry table hands over (the executable also exports them by
// name), reached only through a SnapshotOps value.
#pragma once

#include <cstdint>

#include "host/guest_api/entry_table.h"
#include "replay/replay_types.h"

// Forward to the snapshot functions of the entry table that the context
// points to.
int32_t snapshot_ops_size(void* context);
int32_t snapshot_ops_write(void* context, uint8_t* buffer, int32_t length);
int32_t snapshot_ops_restore(void* context, const uint8_t* buffer, int32_t length);

// Fills out (when given) with the entry table as the context and the three
// operations, and returns it; an operation whose function the table lacks
// stays empty. The table must outlive every copy of the result.
SnapshotOps snapshot_ops(const EntryTable* entries, SnapshotOps* out);
