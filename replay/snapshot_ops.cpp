/*
 * Exposes an entry table's three snapshot functions as callbacks: the table's address travels as
 * the context, and each callback casts it back and forwards its arguments. The table must
 * therefore outlive the returned value.
 */
#include "replay/snapshot_ops.h"

namespace {

const EntryTable& table_of(void* context) {
    return *static_cast<const EntryTable*>(context);
}

}  // namespace

int32_t snapshot_ops_size(void* context) {
    return table_of(context).snapshot_size();
}

int32_t snapshot_ops_write(void* context, uint8_t* buffer, int32_t length) {
    return table_of(context).snapshot_write(buffer, length);
}

int32_t snapshot_ops_restore(void* context, const uint8_t* buffer, int32_t length) {
    return table_of(context).snapshot_restore(buffer, length);
}

SnapshotOps snapshot_ops(const EntryTable* entries, SnapshotOps* out) {
    SnapshotOps ops{};
    if (entries != nullptr) {
        // The operations never write through the context: it is the table.
        ops.context = const_cast<EntryTable*>(entries);
        // Each operation is set only when the table has its function, because the forwarders call
        // through the table unchecked.
        if (entries->snapshot_size != nullptr) ops.size = snapshot_ops_size;
        if (entries->snapshot_write != nullptr) ops.write = snapshot_ops_write;
        if (entries->snapshot_restore != nullptr) ops.restore = snapshot_ops_restore;
    }
    if (out != nullptr) *out = ops;
    return ops;
}
