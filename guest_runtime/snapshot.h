// The state snapshot: the whole replay-relevant game state as one packed byte
// image, in the order and at the offsets of the build's state descriptor
// (generated with the globals from the state inventory). The three functions
// are exported from the executable by name; the host reaches them only
// through the entry table, which hands them over, and its SnapshotOps. They
// allocate nothing and run on the main thread, between entries of the game
// module.
#pragma once

#include <cstddef>
#include <cstdint>

extern "C" {
// The snapshot's size in bytes.
int32_t kavrin_replay_state_snapshot_size();
// Writes the snapshot into the first size bytes of buffer; bytes beyond are
// left alone. Returns the size, or minus the size (writing nothing) for a
// null buffer or a length below the size.
int32_t kavrin_replay_state_snapshot_write(uint8_t* buffer, int32_t length);
// Sets every snapshot global from buffer. Returns the size, or minus the size
// (changing nothing) for a null buffer or a length other than the size. Any
// bytes restore: a bool byte other than 0 restores as 1.
int32_t kavrin_replay_state_snapshot_restore(const uint8_t* buffer, int32_t length);
}

// The element copy of the writer and the reader: nothing for n = 0, byte by
// byte in ascending order when n is below 16 or the ranges overlap, else one
// block copy.
void snapshot_copy_bytes(void* destination, const void* source, size_t n);
