// The records of a replay identity. They stand apart from replay_identity(),
// which is made with the state hash's input usage digest: the replay
// context and the hash take the records without reaching the build's own.
#pragma once

#include <cstdint>

// One observed host-frame lane.
struct ObservedSlot {
    uint32_t slot;       // position in its list (0, 1, 2, ...)
    uint32_t index;      // the host_i32 or host_f32 lane it feeds
    const char* path;    // the lane's name in a replay
    const char* family;  // "i32", "display", "keyboard" or "pointer"
};

struct ReplayIdentity {
    const char* kavrin_version;
    const char* release_id;
    const char* source_sha256;           // digest texts: 64 lowercase hex digits
    const char* state_layout_sha256;
    const char* compiler_layout_sha256;
    const char* asset_manifest_sha256;   // null when the build packages no manifest
    uint32_t host_schema_version;
    uint32_t host_i32_count;             // i32 lanes of the host frame
    uint32_t host_f32_count;             // f32 lanes of the host frame
    const char* input_usage_sha256;      // input usage hash of the two lists below
    uint32_t tick_rate_hz;
    const char* hash_scope;
    const char* determinism_profile;
    uint32_t controller_schema_version;  // 0: no controller schema
    const ObservedSlot* observed_i32;
    uint64_t observed_i32_count;
    const ObservedSlot* observed_f32;
    uint64_t observed_f32_count;
};
