#include "replay/snapshot_ops.h"

int32_t snapshot_ops_size(void*) { return kavrin_replay_state_snapshot_size(); }

int32_t snapshot_ops_write(void*, uint8_t* buffer, int32_t length) {
    return kavrin_replay_state_snapshot_write(buffer, length);
}

int32_t snapshot_ops_restore(void*, const uint8_t* buffer, int32_t length) {
    return kavrin_replay_state_snapshot_restore(buffer, length);
}

SnapshotOps snapshot_ops(SnapshotOps* out) {
    const SnapshotOps ops{nullptr, snapshot_ops_size, snapshot_ops_write, snapshot_ops_restore};
    if (out != nullptr) *out = ops;
    return ops;
}

SnapshotOps snapshot_ops() { return snapshot_ops(nullptr); }
