// The two digests of a replay: the simulation state hash of a snapshot, and
// the input usage hash of a list pair of observed slots.
#pragma once

#include <cstdint>

#include "replay/identity_record.h"
#include "replay/replay_types.h"
#include "replay/state_descriptor.h"

// The simulation state hash of a snapshot laid out by descriptor, as digest
// text, through a stream laid out for the call (replay/state_hash_stream.h):
// 1 on success; 0 when a bool element holds a byte above 1 (no digest is
// written then); -1 when the stream could not be allocated. For tools and
// tests: a replay lays its stream out once and keeps it.
int32_t state_hash_of_snapshot(const StateDescriptor* descriptor, const uint8_t* snapshot, char out[65]);

// The same with the replay context's stream (laid out for its descriptor
// copy when the initial state is applied); a failure is recorded in its
// receipt (-8 "invalid_state_value").
int32_t replay_state_hash(ReplayContext* context, const uint8_t* snapshot, char out[65]);

// The input usage hash of two observed-slot lists, as digest text.
void input_usage_hash_of_slots(const ObservedSlot* i32, uint64_t i32_count, const ObservedSlot* f32,
                               uint64_t f32_count, char out[65]);

// The input usage hash of a recording's compatibility object (its lists
// already validated), compared with its input_usage_sha256 text: 1 equal,
// else 0 with the failure recorded.
int32_t replay_input_usage_hash(ReplayContext* context, const cJSON* compatibility, const char* expected);
