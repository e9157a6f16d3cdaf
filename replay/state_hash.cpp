/*
 * Hashes a snapshot through a laid-out stream, and a pair of slot lists field by field. The two
 * input usage functions feed the same byte sequence, one from structs and one from JSON, so they
 * must change together or equal lists would give different digests.
 */
#include "replay/state_hash.h"

#include <cjson/cJSON.h>

#include <cstring>

#include "replay/receipt.h"
#include "replay/sha256.h"
#include "replay/state_hash_stream.h"

namespace {

// The length goes first so that neighbouring texts keep their boundary: "ab", "c" and "a", "bc"
// feed different bytes.
void feed_text(Sha256* sha, const char* text) {
    const size_t n = strlen(text);
    sha256_update_u64(sha, n);
    sha256_update(sha, text, n);
}

}  // namespace

int32_t state_hash_of_snapshot(const StateDescriptor* descriptor, const uint8_t* snapshot, char out[65]) {
    StateHashStream stream;
    // A failed build leaves nothing allocated, so this return needs no release.
    if (!state_hash_stream_build(&stream, descriptor)) return -1;
    const int32_t hashed = state_hash_stream_digest(&stream, snapshot, out);
    state_hash_stream_release(&stream);
    return hashed;
}

int32_t replay_state_hash(ReplayContext* context, const uint8_t* snapshot, char out[65]) {
    // Placing the values writes into the context's own stream, so two digests on one context must
    // not overlap.
    if (state_hash_stream_digest(&context->state_stream, snapshot, out)) return 1;
    replay_fail(context, kReplayStateMismatch, "invalid_state_value", "replay state bool is outside 0..1");
    return 0;
}

void input_usage_hash_of_slots(const ObservedSlot* i32, uint64_t i32_count, const ObservedSlot* f32,
                               uint64_t f32_count, char out[65]) {
    static const char kDomain[] = "kavrin.replay.input-usage.v1";
    Sha256 sha;
    sha256_init(&sha);
    // sizeof counts the closing NUL, so that byte is hashed too.
    sha256_update(&sha, kDomain, sizeof kDomain);
    const ObservedSlot* lists[2] = {i32, f32};
    const uint64_t counts[2] = {i32_count, f32_count};
    const uint8_t markers[2] = {'i', 'f'};
    for (int l = 0; l < 2; ++l) {
        // Marker and count are fed even for an empty list, so moving a slot from one list to the
        // other changes the digest.
        sha256_update(&sha, &markers[l], 1);
        sha256_update_u64(&sha, counts[l]);
        for (uint64_t k = 0; k < counts[l]; ++k) {
            sha256_update_u64(&sha, lists[l][k].slot);
            sha256_update_u64(&sha, lists[l][k].index);
            feed_text(&sha, lists[l][k].path);
            feed_text(&sha, lists[l][k].family);
        }
    }
    sha256_final_text(&sha, out);
}

int32_t replay_input_usage_hash(ReplayContext* context, const cJSON* compatibility, const char* expected) {
    static const char kDomain[] = "kavrin.replay.input-usage.v1";
    Sha256 sha;
    sha256_init(&sha);
    sha256_update(&sha, kDomain, sizeof kDomain);
    const char* keys[2] = {"observed_i32", "observed_f32"};
    const uint8_t markers[2] = {'i', 'f'};
    for (int l = 0; l < 2; ++l) {
        const cJSON* list = cJSON_GetObjectItemCaseSensitive(compatibility, keys[l]);
        sha256_update(&sha, &markers[l], 1);
        sha256_update_u64(&sha, static_cast<uint64_t>(cJSON_GetArraySize(list)));
        // Nothing is checked here: both lists must exist, and each slot needs its two numbers and
        // two strings.
        for (const cJSON* slot = list->child; slot != nullptr; slot = slot->next) {
            sha256_update_u64(&sha, static_cast<uint64_t>(cJSON_GetObjectItemCaseSensitive(slot, "slot")->valuedouble));
            sha256_update_u64(&sha, static_cast<uint64_t>(cJSON_GetObjectItemCaseSensitive(slot, "index")->valuedouble));
            feed_text(&sha, cJSON_GetObjectItemCaseSensitive(slot, "path")->valuestring);
            feed_text(&sha, cJSON_GetObjectItemCaseSensitive(slot, "family")->valuestring);
        }
    }
    char digest[65];
    sha256_final_text(&sha, digest);
    // The comparison is exact, so an expected text in uppercase hex does not match.
    if (strcmp(digest, expected) == 0) return 1;
    replay_fail(context, kReplayInvalid, "invalid_input_usage_hash",
                "replay input_usage_sha256 does not match descriptors: got %s", digest);
    return 0;
}
