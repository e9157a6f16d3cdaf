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

// The decimal text of an element index, counted up one at a time: a carry
// instead of a division per element.
struct DecimalCounter {
    char digits[20] = {'0'};  // most significant first
    size_t length = 1;

    void increment() {
        size_t k = length;
        while (k > 0 && digits[k - 1] == '9') digits[--k] = '0';
        if (k > 0) {
            digits[k - 1] = static_cast<char>(digits[k - 1] + 1);
            return;
        }
        memmove(digits + 1, digits, length);
        digits[0] = '1';
        length += 1;
    }
};

// The stream of element records gathered in a block of its own and fed in
// large pieces: the digest then compresses whole blocks in place, where four
// small feeds per element would each copy into its pending block.
struct RecordStage {
    static constexpr size_t kBytes = 16384;
    Sha256* sha;
    size_t used = 0;
    uint8_t bytes[kBytes];  // left unset: only the used bytes are ever read

    explicit RecordStage(Sha256* digest) : sha(digest) {}

    // Room for n more bytes (feeding what is gathered first when needed),
    // or null when a record of n bytes is larger than the stage itself.
    uint8_t* reserve(size_t n) {
        if (n > kBytes) return nullptr;
        if (used + n > kBytes) flush();
        return bytes + used;
    }
    void flush() {
        sha256_update(sha, bytes, used);
        used = 0;
    }
};

void put_u64(uint8_t* out, uint64_t value) {
    for (int i = 0; i < 8; ++i) out[i] = static_cast<uint8_t>(value >> (8 * i));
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
    RecordStage stage(&sha);
    for (uint64_t e = 0; e < descriptor->count; ++e) {
        const StateDescriptorEntry& entry = descriptor->entries[e];
        const bool collection = strcmp(entry.kind, "collection") == 0;
        const bool is_bool = strcmp(entry.type, "bool") == 0;
        const uint8_t tag = type_tag(entry.type);
        const size_t path_length = strlen(entry.path);
        const size_t field_length = strlen(entry.field);
        const size_t width = entry.width;
        // Path, "[", index, "].", field.
        const size_t name_most = path_length + (collection ? 1 + 20 + 2 + field_length : 0);
        DecimalCounter index;
        for (uint64_t i = 0; i < entry.count; ++i, index.increment()) {
            const uint8_t* bytes = snapshot + entry.offset + i * width;
            if (is_bool && bytes[0] > 1) return 0;
            const size_t name_length = collection ? path_length + 1 + index.length + 2 + field_length : path_length;
            uint8_t* record = stage.reserve(8 + name_most + 1 + width);
            if (record == nullptr) {
                // A name longer than the stage: fed piece by piece.
                stage.flush();
                uint8_t length[8];
                put_u64(length, name_length);
                sha256_update(&sha, length, 8);
                sha256_update(&sha, entry.path, path_length);
                if (collection) {
                    sha256_update(&sha, "[", 1);
                    sha256_update(&sha, index.digits, index.length);
                    sha256_update(&sha, "].", 2);
                    sha256_update(&sha, entry.field, field_length);
                }
                sha256_update(&sha, &tag, 1);
                sha256_update(&sha, bytes, width);
                continue;
            }
            uint8_t* at = record;
            put_u64(at, name_length);
            at += 8;
            memcpy(at, entry.path, path_length);
            at += path_length;
            if (collection) {
                *at++ = '[';
                memcpy(at, index.digits, index.length);
                at += index.length;
                *at++ = ']';
                *at++ = '.';
                memcpy(at, entry.field, field_length);
                at += field_length;
            }
            *at++ = tag;
            memcpy(at, bytes, width);
            at += width;
            stage.used += static_cast<size_t>(at - record);
        }
    }
    stage.flush();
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
