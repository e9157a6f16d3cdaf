// The records the runtime shares with the replay subsystem.
#pragma once

#include <cstdint>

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
    void* context;  // empty in this build
    int32_t (*size)(void* context);
    int32_t (*write)(void* context, uint8_t* buffer, int32_t length);
    int32_t (*restore)(void* context, const uint8_t* buffer, int32_t length);
};

struct ReplayIdentity;
struct StateDescriptor;

// The one loaded replay of the process. Opaque to the runtime beyond its
// receipt; the replay subsystem defines the rest.
struct ReplayContext {
    void* impl;           // the replay subsystem's parsed state; null when none
    SnapshotOps ops;      // the build's operations, copied at load
    ReplayReceipt receipt;
};

constexpr int32_t kReplayStatusDiverged = -9;

void replay_init(ReplayContext* context);
int32_t replay_load(ReplayContext* context, const uint8_t* data, uint64_t length,
                    const ReplayIdentity* identity, const StateDescriptor* descriptor);
int32_t replay_apply_initial_state(ReplayContext* context, const SnapshotOps* ops);
void replay_destroy(ReplayContext* context);
int32_t replay_input_for_tick(ReplayContext* context, uint64_t tick, int32_t* host_i32,
                              int32_t i32_lanes, float* host_f32, int32_t f32_lanes);
int32_t replay_verify_tick(ReplayContext* context, uint64_t tick);
const ReplayReceipt* replay_receipt(const ReplayContext* context);

// The build's replay identity, state descriptor and snapshot operations.
const ReplayIdentity* replay_identity();
const StateDescriptor* replay_state_descriptor();
SnapshotOps snapshot_ops();
