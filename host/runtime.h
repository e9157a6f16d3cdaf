// The runtime core: initialisation, one frame, shutdown, and what the exit
// report reads afterwards.
#pragma once

#include <cstdint>

#include "host/guest_api/entry_table.h"
#include "replay/replay_types.h"

enum HostStatus : int32_t {
    HOST_CONTINUE = 0,
    HOST_STOP = 1,               // an entry asked to stop, a quit, or the replay completed
    HOST_FAILED = -1,            // invalid configuration or a failed step
    HOST_NOT_INITIALIZED = -2,
    HOST_ALREADY_INITIALIZED = -3,
    HOST_GRAPHICS_FAILED = -4,
    HOST_REPLAY_DIVERGED = -5,
    HOST_REPLAY_INCOMPLETE = -6, // set only by the exit report
};

enum EntryPhase : int32_t {
    ENTRY_PHASE_NONE = 0,
    ENTRY_PHASE_MAIN = 1,
    ENTRY_PHASE_TICK = 2,
    ENTRY_PHASE_RENDER = 3,
};

struct RuntimeConfig {
    int32_t width;                         // window width in pixels
    int32_t height;                        // window height in pixels
    const char* title;                     // window title
    const uint8_t* replay_data;            // borrowed; null without a replay
    uint64_t replay_len;                   // 0 without a replay
    const ReplayIdentity* identity;        // only with a replay
    const StateDescriptor* state_descriptor;  // only with a replay
    SnapshotOps snapshot;                  // only with a replay, else all empty
};

int32_t mobile_runtime_init(const RuntimeConfig* config, const EntryTable* entries);
int32_t mobile_runtime_frame();
void mobile_runtime_shutdown();
int32_t mobile_runtime_phase();
int32_t mobile_runtime_last_code();
const ReplayReceipt* mobile_runtime_replay_receipt();

// Reads the game's four host-request scalars by name and hands them to the
// presentation.
void read_host_requests();

// The host frame and command buffers bound at initialisation; null while
// the runtime is not initialised.
struct GuestBuffers {
    int32_t* host_i32;
    float* host_f32;
    int32_t* gfx_cmd_i32;
    float* gfx_cmd_f32;
    uint8_t* gfx_cmd_u8;
};
const GuestBuffers* mobile_runtime_buffers();

const char* entry_phase_name(int32_t phase);
