// The records the runtime shares with the replay subsystem, and the replay's
// operations in the order the runtime calls them.
#pragma once

#include <cstddef>
#include <cstdint>

#include "replay/identity.h"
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

void replay_init(ReplayContext* context);
int32_t replay_load(ReplayContext* context, const uint8_t* data, uint64_t length,
                    const ReplayIdentity* identity, const StateDescriptor* descriptor);
int32_t replay_apply_initial_state(ReplayContext* context, const SnapshotOps* ops);
void replay_destroy(ReplayContext* context);
int32_t replay_input_for_tick(ReplayContext* context, uint64_t tick, int32_t* host_i32,
                              int32_t i32_lanes, float* host_f32, int32_t f32_lanes);
int32_t replay_verify_tick(ReplayContext* context, uint64_t tick);
const ReplayReceipt* replay_receipt(const ReplayContext* context);

// Records a failure in the context's receipt and returns status: clears
// verified and completed, sets the code word (when given; at most 31
// characters) and the printf-formatted diagnostic (at most 512), escaped as
// below: a diagnostic may quote a key or value from the file, and it is
// logged on a line of its own.
int32_t replay_fail(ReplayContext* context, int32_t status, const char* code, const char* format, ...)
    __attribute__((format(printf, 4, 5)));
// Text fit for one log line: every control byte (below 32, and 127), each
// byte of a C1 control (U+0080 to U+009F) or of U+2028 and U+2029, and
// every byte that is not part of well-formed UTF-8 as \xNN, so that no
// quoted text can end the line and start one that passes for the program's
// own; cut at a character's or an escape's edge to fit capacity (which
// includes the terminating NUL). Other text, backslashes among it, stays as
// it is: keys are quoted as the file spells them.
void replay_escape_text(const char* text, char* out, size_t capacity);
