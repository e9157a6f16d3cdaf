// The state descriptor: one entry per scalar global and per collection or
// array field of the state snapshot, generated with the globals from the
// state inventory (never listed by hand). The replay checks its invariants
// before every replay and hashes snapshots by it.
#pragma once

#include <cstdint>

struct StateDescriptorEntry {
    const char* kind;   // "scalar" or "collection"
    const char* path;   // dotted path of the scalar, collection or plain array
    const char* field;  // collection field name; "" for a scalar or plain array
    const char* type;   // "bool", "u8", "i32" or "f32" (the format also has "u16", "u32", "f64")
    uint64_t offset;    // byte offset of the first element in the snapshot
    uint64_t count;     // elements: 1 for a scalar, the full capacity otherwise
    uint8_t width;      // bytes per element in the snapshot
};

struct StateDescriptor {
    uint64_t required_bytes;              // snapshot size in bytes
    const StateDescriptorEntry* entries;  // constant, never freed
    uint64_t count;                       // number of entries
};

// The build's descriptor (constant).
const StateDescriptor* replay_state_descriptor();
