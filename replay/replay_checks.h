// The strict reading rules shared by the replay's loading steps: objects
// with exact key lists walked in document order, bounded integers, texts
// and digests. Each failure is recorded in the context's receipt, and the
// functions return 0 or the negative status.
#pragma once

#include <cjson/cJSON.h>

#include <cstdint>

#include "replay/replay_types.h"

struct KeyList {
    const char* const* required;  // looked for in this order
    int32_t required_count;
    const char* const* optional;
    int32_t optional_count;
};

// value must be an object whose members all have keys, none twice, each in
// the lists, with every required key present.
int32_t replay_check_object(ReplayContext* context, const cJSON* value, const KeyList& keys);

// The member key of object: a finite integral number within lo..hi.
int32_t replay_read_integer(ReplayContext* context, const cJSON* object, const char* key, double lo, double hi,
                            double* out);
// A JSON string of 1 to 4,096 bytes.
int32_t replay_read_text(ReplayContext* context, const cJSON* object, const char* key, const char** out);
// A JSON string of exactly 64 characters from 0-9 and a-f.
int32_t replay_read_hash(ReplayContext* context, const cJSON* object, const char* key, const char** out);

bool replay_is_integer(const cJSON* item, double lo, double hi);
bool replay_is_digest(const cJSON* item);

constexpr uint64_t kReplayTextBytesMax = 4096;
