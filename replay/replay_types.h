// The records the runtime shares with the replay subsystem and the replay
// status codes. The operations, in the order the runtime calls them:
// replay/replay_reader.h (load), replay/initial_state.h, then each tick
// replay/input_feed.h and replay/verify.h; replay/receipt.h says how each
// step ended.
#pragma once

#include <cstddef>
#include <cstdint>

#include "replay/identity_record.h"
#include "replay/state_descriptor.h"
#include "replay/state_hash_stream.h"

struct cJSON;
struct ReplayJsonArena;

// Outcome of the replay so far.
struct ReplayReceipt {
    int32_t status;           // replay status code: 1 complete, 0 continue, negative failure
    uint64_t tick;            // tick of the last input or verification step
    uint64_t interval_start;  // on divergence, first tick after the last verified one
    uint8_t verified;         // 1 when the last step verified a digest
    uint8_t completed;        // 1 when the final state has been verified
    char code[32];            // snake_case code word; empty when all is well
    char diagnostic[513];     // human-readable text; empty when all is well
};

// The build's snapshot operations, handed to the replay by value.
struct SnapshotOps {
    void* context;  // handed to each operation; the game's entry table for the build's own
    int32_t (*size)(void* context);
    int32_t (*write)(void* context, uint8_t* buffer, int32_t length);
    int32_t (*restore)(void* context, const uint8_t* buffer, int32_t length);
};

// The one loaded replay of the process; all zero when unused.
struct ReplayContext {
    cJSON* root;                // the whole parsed file (owned)
    ReplayJsonArena* json_arena;  // the memory root lives in (owned)
    const cJSON* segments;      // borrowed from root
    const cJSON* checkpoints;
    const cJSON* initial_state;
    const cJSON* initial_input;
    const cJSON* final_state;
    uint64_t total_ticks;
    uint64_t next_input_tick;     // the tick the next input call must name; 1 after a load
    uint64_t segment_base;        // last tick covered by the segments before the current one
    int32_t segment_index;        // the current segment
    const cJSON* segment;         // its node (segments are walked along their list); null past the end
    uint64_t next_checkpoint;     // index of the next checkpoint to verify
    const cJSON* checkpoint;      // its node; null past the end
    uint64_t last_verified_tick;  // last tick whose state digest matched; 0 before any
    uint8_t segment_applied;      // the current segment's changes have been applied
    uint8_t complete;             // the final state has been verified
    uint8_t initial_state_applied;
    uint32_t host_i32_count;      // the recording's lane counts (equal to the build's)
    uint32_t host_f32_count;
    int32_t* i32_lanes;           // owned: current values of the observed i32 lanes
    uint32_t* f32_lanes;          // owned: current bit patterns of the observed f32 lanes
    uint64_t observed_i32_count;
    uint64_t observed_f32_count;
    ReplayIdentity identity;      // copy of the build's
    StateDescriptor descriptor;   // copy of the record; entries shared constant data
    SnapshotOps ops;              // set by replay_apply_initial_state
    // Laid out by replay_apply_initial_state, before the game runs, so that
    // a checkpoint allocates nothing.
    StateHashStream state_stream;  // owned: the state hash's stream for descriptor
    uint8_t* snapshot;             // owned: descriptor.required_bytes bytes for the snapshots hashed
    ReplayReceipt receipt;
};

// Replay status codes.
constexpr int32_t kReplayComplete = 1;
constexpr int32_t kReplayContinue = 0;
constexpr int32_t kReplayBadCall = -1;
constexpr int32_t kReplayInvalid = -2;
constexpr int32_t kReplayBound = -3;
constexpr int32_t kReplayDuplicateKey = -4;
constexpr int32_t kReplayUnknownKey = -5;
constexpr int32_t kReplayIdentityMismatch = -6;
constexpr int32_t kReplayMissingOps = -7;
constexpr int32_t kReplayStateMismatch = -8;
constexpr int32_t kReplayStatusDiverged = -9;
constexpr int32_t kReplayWrongTick = -10;

constexpr uint64_t kReplayFileBytesMax = 268435456;  // 2^28
