#include "replay/state_hash.h"

#include <cjson/cJSON.h>

#include <cstring>

#include "replay/sha256.h"

namespace {

// Each element is fed as: its name's length (u64), the name, a type tag
// byte, and its snapshot bytes as they stand.
uint8_t type_tag(const char* type) {
    if (strcmp(type, "i32") == 0) return 1;
    if (strcmp(type, "f32") == 0) return 2;
    if (strcmp(type, "f64") == 0) return 3;
    if (strcmp(type, "bool") == 0) return 4;
    if (strcmp(type, "u8") == 0) return 5;
    if (strcmp(type, "u16") == 0) return 6;
    return 7;
}

// Writes i in decimal without leading zeros; returns the digit count.
size_t put_decimal(char* out, uint64_t i) {
    char digits[20];
    size_t n = 0;
    do {
        digits[n++] = static_cast<char>('0' + i % 10);
        i /= 10;
    } while (i != 0);
    for (size_t k = 0; k < n; ++k) out[k] = digits[n - 1 - k];
    return n;
}

void feed_text(Sha256* sha, const char* text) {
    const size_t n = strlen(text);
    sha256_update_u64(sha, n);
    sha256_update(sha, text, n);
}

}  // namespace

int32_t state_hash_of_snapshot(const StateDescriptor* descriptor, const uint8_t* snapshot, char out[65]) {
    static const char kDomain[] = "kavrin.simulation-state.v1";
    Sha256 sha;
    sha256_init(&sha);
    sha256_update(&sha, kDomain, sizeof kDomain);
    // Path, "[", index, "].", field: the descriptor's texts are at most
    // 4,096 bytes each.
    char name[4096 + 24 + 4096 + 1];
    for (uint64_t e = 0; e < descriptor->count; ++e) {
        const StateDescriptorEntry& entry = descriptor->entries[e];
        const bool collection = strcmp(entry.kind, "collection") == 0;
        const bool is_bool = strcmp(entry.type, "bool") == 0;
        const uint8_t tag = type_tag(entry.type);
        const size_t path_length = strlen(entry.path);
        const size_t field_length = strlen(entry.field);
        memcpy(name, entry.path, path_length);
        for (uint64_t i = 0; i < entry.count; ++i) {
            size_t n = path_length;
            if (collection) {
                name[n++] = '[';
                n += put_decimal(name + n, i);
                name[n++] = ']';
                name[n++] = '.';
                memcpy(name + n, entry.field, field_length);
                n += field_length;
            }
            const uint8_t* bytes = snapshot + entry.offset + i * entry.width;
            if (is_bool && bytes[0] > 1) return 0;
            sha256_update_u64(&sha, n);
            sha256_update(&sha, name, n);
            sha256_update(&sha, &tag, 1);
            sha256_update(&sha, bytes, entry.width);
        }
    }
    sha256_final_text(&sha, out);
    return 1;
}

int32_t replay_state_hash(ReplayContext* context, const uint8_t* snapshot, char out[65]) {
    if (state_hash_of_snapshot(&context->descriptor, snapshot, out)) return 1;
    replay_fail(context, kReplayStateMismatch, "invalid_state_value", "replay state bool is outside 0..1");
    return 0;
}

void input_usage_hash_of_slots(const ObservedSlot* i32, uint64_t i32_count, const ObservedSlot* f32,
                               uint64_t f32_count, char out[65]) {
    static const char kDomain[] = "kavrin.replay.input-usage.v1";
    Sha256 sha;
    sha256_init(&sha);
    sha256_update(&sha, kDomain, sizeof kDomain);
    const ObservedSlot* lists[2] = {i32, f32};
    const uint64_t counts[2] = {i32_count, f32_count};
    const uint8_t markers[2] = {'i', 'f'};
    for (int l = 0; l < 2; ++l) {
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
        for (const cJSON* slot = list->child; slot != nullptr; slot = slot->next) {
            sha256_update_u64(&sha, static_cast<uint64_t>(cJSON_GetObjectItemCaseSensitive(slot, "slot")->valuedouble));
            sha256_update_u64(&sha, static_cast<uint64_t>(cJSON_GetObjectItemCaseSensitive(slot, "index")->valuedouble));
            feed_text(&sha, cJSON_GetObjectItemCaseSensitive(slot, "path")->valuestring);
            feed_text(&sha, cJSON_GetObjectItemCaseSensitive(slot, "family")->valuestring);
        }
    }
    char digest[65];
    sha256_final_text(&sha, digest);
    if (strcmp(digest, expected) == 0) return 1;
    replay_fail(context, kReplayInvalid, "invalid_input_usage_hash",
                "replay input_usage_sha256 does not match descriptors: got %s", digest);
    return 0;
}
