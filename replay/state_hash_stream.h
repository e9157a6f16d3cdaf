// The byte stream of the simulation state hash, laid out once for a state
// descriptor, so that hashing a snapshot costs little beyond SHA-256 itself.
#pragma once

#include <cstdint>

#include "replay/state_descriptor.h"

// One stretch of an entry's elements whose records all have one length
// (the digits of an element's index lengthen its name every power of ten).
struct StateHashRun {
    uint64_t source;  // snapshot offset of the stretch's first element
    uint64_t target;  // stream offset of the first element's value bytes
    uint64_t stride;  // stream bytes from one element's value to the next
    uint64_t count;   // elements in the stretch (at least 1)
    uint8_t width;    // bytes per element
    uint8_t is_bool;  // the elements must hold 0 or 1
};

// The byte stream that the state hash feeds, laid out once for a descriptor:
// the domain text and every element's name length, name and type tag stand
// in it for good, and a digest only copies the snapshot's values into their
// places and hashes the stream in one pass. All zero when unbuilt.
struct StateHashStream {
    uint8_t* bytes;             // owned: the stream, values as last copied; null when unbuilt
    uint64_t length;            // bytes hashed
    StateHashRun* runs;         // owned: in stream order
    uint64_t run_count;
};

// Lays the stream out for a descriptor that passes the loader's checks
// (its offsets contiguous within required_bytes). 1 on success; 0 when the
// stream would not fit in memory or an allocation failed (the stream is
// then left unbuilt). Allocates; never call it while the game runs.
int32_t state_hash_stream_build(StateHashStream* stream, const StateDescriptor* descriptor);
void state_hash_stream_release(StateHashStream* stream);
// The simulation state hash of a snapshot of the stream's descriptor, as
// digest text: 1 on success; 0 when a bool element holds a byte above 1 (no
// digest is written then). Allocates nothing.
int32_t state_hash_stream_digest(StateHashStream* stream, const uint8_t* snapshot, char out[65]);
