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

    // Room for n more bytes, n at most kBytes (feeding what is gathered
    // first when needed).
    uint8_t* reserve(size_t n) {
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

namespace {

// One element's record fed piece by piece, for names too long to gather.
void feed_record(Sha256* sha, const StateDescriptorEntry& entry, bool collection, const DecimalCounter& index,
                 size_t name_length, uint8_t tag, const uint8_t* bytes) {
    uint8_t length[8];
    put_u64(length, name_length);
    sha256_update(sha, length, 8);
    sha256_update(sha, entry.path, strlen(entry.path));
    if (collection) {
        sha256_update(sha, "[", 1);
        sha256_update(sha, index.digits, index.length);
        sha256_update(sha, "].", 2);
        sha256_update(sha, entry.field, strlen(entry.field));
    }
    sha256_update(sha, &tag, 1);
    sha256_update(sha, bytes, entry.width);
}

// The parts of an entry's records that every element shares: the text
// before the index ("path[", or the scalar's path) and after it ("].field"
// and the tag), each padded to a fixed size so that it is copied with one
// fixed-size move and only its own length counted.
struct RecordParts {
    static constexpr size_t kPart = 64;
    static constexpr size_t kDigits = sizeof DecimalCounter{}.digits;
    uint8_t head[kPart] = {};
    uint8_t tail[kPart] = {};
    size_t head_length = 0;
    size_t tail_length = 0;
    bool fits = false;  // both parts are within kPart

    RecordParts(const StateDescriptorEntry& entry, bool collection, uint8_t tag) {
        const size_t path_length = strlen(entry.path);
        const size_t field_length = strlen(entry.field);
        head_length = path_length + (collection ? 1 : 0);
        tail_length = (collection ? 2 + field_length : 0) + 1;
        fits = head_length <= kPart && tail_length <= kPart;
        if (!fits) return;
        memcpy(head, entry.path, path_length);
        if (collection) {
            head[path_length] = '[';
            tail[0] = ']';
            tail[1] = '.';
            memcpy(tail + 2, entry.field, field_length);
        }
        tail[tail_length - 1] = tag;
    }
};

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
        const size_t width = entry.width;
        const RecordParts parts(entry, collection, type_tag(entry.type));
        // The name's length without the index digits: the parts less the tag.
        const size_t name_base = parts.head_length + parts.tail_length - 1;
        // Room for a record with every part copied at its fixed size.
        const size_t room = 8 + RecordParts::kPart + RecordParts::kDigits + RecordParts::kPart + width;
        DecimalCounter index;
        for (uint64_t i = 0; i < entry.count; ++i, index.increment()) {
            const uint8_t* bytes = snapshot + entry.offset + i * width;
            if (is_bool && bytes[0] > 1) return 0;
            const size_t digits = collection ? index.length : 0;
            if (!parts.fits) {
                stage.flush();
                feed_record(&sha, entry, collection, index, name_base + digits, type_tag(entry.type), bytes);
                continue;
            }
            uint8_t* const record = stage.reserve(room);
            uint8_t* at = record;
            put_u64(at, name_base + digits);
            at += 8;
            memcpy(at, parts.head, RecordParts::kPart);
            at += parts.head_length;
            memcpy(at, index.digits, RecordParts::kDigits);
            at += digits;
            memcpy(at, parts.tail, RecordParts::kPart);
            at += parts.tail_length;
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
