// Applying a replay's recorded initial state: the snapshot is built from
// the recorded non-zero elements, checked against its digest, restored into
// the game, written back and checked again.
#include "replay/initial_state.h"

#include <cjson/cJSON.h>

#include <cstdlib>
#include <cstring>

#include "replay/receipt.h"
#include "replay/replay_checks.h"
#include "replay/replay_types.h"
#include "replay/state_hash.h"
#include "replay/verify.h"

namespace {

constexpr const char* kItemKeys[] = {"location", "value"};
constexpr const char* kScalarLocationKeys[] = {"kind", "path"};
constexpr const char* kCollectionLocationKeys[] = {"kind", "path", "field", "index"};
constexpr const char* kValueKeys[] = {"type_name", "bits"};

// Takes the count from the array itself, so adding a key to a list needs no second edit; the other
// list of the KeyList stays empty.
template <size_t N>
constexpr KeyList keys(const char* const (&required)[N]) {
    return KeyList{required, static_cast<int32_t>(N), nullptr, 0};
}

// Returns -1 for anything but a lowercase digit. Uppercase A-F is refused too, which leaves a
// value just one accepted spelling.
int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// One recorded value into the snapshot buffer at its element.
int32_t read_state_value(ReplayContext* c, const cJSON* value, const StateDescriptorEntry& entry, uint8_t* out) {
    int32_t status = replay_check_object(c, value, keys(kValueKeys));
    if (status != 0) return status;
    const char* type_name = nullptr;
    const char* bits = nullptr;
    // Both texts are read before either status is returned; when both are bad, the status of
    // type_name is the one passed on.
    const int32_t type_status = replay_read_text(c, value, "type_name", &type_name);
    const int32_t bits_status = replay_read_text(c, value, "bits", &bits);
    if (type_status != 0) return type_status;
    if (bits_status != 0) return bits_status;
    // Two hex digits per byte: an entry of width 4 needs exactly 8 characters. The decoding loop
    // below relies on this length and does not look for the terminator.
    if (strcmp(type_name, entry.type) != 0 || strlen(bits) != 2u * entry.width) {
        return replay_fail(c, kReplayStateMismatch, "state_type_mismatch",
                           "replay initial state scalar type or width differs from descriptor");
    }
    // Has to finish before decoding, where a -1 from hex_digit would silently turn into a wrong
    // byte.
    for (const char* p = bits; *p != '\0'; ++p) {
        if (hex_digit(*p) < 0) {
            return replay_fail(c, kReplayStateMismatch, "state_type_mismatch",
                               "replay initial state scalar bits are not lowercase hexadecimal");
        }
    }
    // The text is big-endian and the snapshot little-endian, so pairs are taken from the end. With
    // width 4, "0000012c" gives j = 0 the pair at offset 6, 2c, and j = 1 the pair at offset 4,
    // 01; the bytes become 2c 01 00 00, which is 300.
    bool all_zero = true;
    for (uint8_t j = 0; j < entry.width; ++j) {
        const char* pair = bits + 2 * (entry.width - 1 - j);  // most significant byte first
        out[j] = static_cast<uint8_t>(hex_digit(pair[0]) * 16 + hex_digit(pair[1]));
        all_zero = all_zero && out[j] == 0;
    }
    if (strcmp(entry.type, "bool") == 0 && out[0] > 1) {
        return replay_fail(c, kReplayStateMismatch, "invalid_state_value", "replay initial state bool is outside 0..1");
    }
    // An omitted element already reads as zero from the cleared buffer, so listing one would give
    // the same state a second form. The test is on bits, not on numeric value: a 4-byte float
    // -0.0, "80000000", is not all zero and is accepted.
    if (all_zero) {
        return replay_fail(c, kReplayStateMismatch, "noncanonical_initial_state",
                           "replay initial state must omit default values");
    }
    return 0;
}

// Writes just the listed elements, so the buffer must arrive zeroed and hold the descriptor's
// required_bytes. It also relies on initial_state having a "values" member; an empty list leaves
// the buffer all zero and succeeds.
int32_t build_initial_state(ReplayContext* c, uint8_t* buffer) {
    const StateDescriptor& d = c->descriptor;
    int64_t previous_entry = -1;
    double previous_index = -1;
    for (const cJSON* item = cJSON_GetObjectItemCaseSensitive(c->initial_state, "values")->child; item != nullptr;
         item = item->next) {
        int32_t status = replay_check_object(c, item, keys(kItemKeys));
        if (status != 0) return status;
        const cJSON* location = cJSON_GetObjectItemCaseSensitive(item, "location");
        // The kind is read ahead of the key check because it decides which set of keys the
        // location must have.
        const cJSON* kind = cJSON_IsObject(location) ? cJSON_GetObjectItemCaseSensitive(location, "kind") : nullptr;
        if (!cJSON_IsString(kind) || kind->valuestring == nullptr) {
            return replay_fail(c, kReplayStateMismatch, "invalid_initial_state",
                               "replay initial state location kind is invalid");
        }
        const char* path = nullptr;
        // A scalar keeps these defaults, so it matches just a descriptor entry with an empty
        // field, at element 0.
        const char* field = "";
        double index = 0;
        if (strcmp(kind->valuestring, "scalar") == 0) {
            if ((status = replay_check_object(c, location, keys(kScalarLocationKeys))) != 0) return status;
            if ((status = replay_read_text(c, location, "path", &path)) != 0) return status;
        } else if (strcmp(kind->valuestring, "collection") == 0) {
            if ((status = replay_check_object(c, location, keys(kCollectionLocationKeys))) != 0) return status;
            const int32_t path_status = replay_read_text(c, location, "path", &path);
            const cJSON* f = cJSON_GetObjectItemCaseSensitive(location, "field");
            int32_t field_status = 0;
            // An empty field passes this check; it then has to match an entry whose field is empty
            // as well.
            if (!cJSON_IsString(f) || f->valuestring == nullptr || strlen(f->valuestring) > kReplayTextBytesMax) {
                field_status = replay_fail(c, kReplayInvalid, "invalid_text", "replay field '%s' is not bounded text",
                                           "field");
            } else {
                field = f->valuestring;
            }
            const int32_t index_status = replay_read_integer(c, location, "index", 0, 999999, &index);
            if (path_status != 0) return path_status;
            if (field_status != 0) return field_status;
            if (index_status != 0) return index_status;
        } else {
            return replay_fail(c, kReplayStateMismatch, "invalid_initial_state",
                               "replay initial state location kind is unknown");
        }
        int64_t found = -1;
        for (uint64_t e = 0; e < d.count; ++e) {
            const StateDescriptorEntry& entry = d.entries[e];
            if (strcmp(entry.kind, kind->valuestring) == 0 && strcmp(entry.path, path) == 0 &&
                strcmp(entry.field, field) == 0) {
                found = static_cast<int64_t>(e);
                break;
            }
        }
        // The found test must come first, as -1 cannot index the entries. An entry with count 4
        // accepts indexes 0 to 3.
        if (found < 0 || index >= static_cast<double>(d.entries[found].count)) {
            return replay_fail(c, kReplayStateMismatch, "state_location_mismatch",
                               "replay initial state location is absent or out of bounds");
        }
        // Order is by descriptor entry, then by index within the entry. After entry 3 index 5,
        // entry 3 index 6 and entry 4 index 0 are accepted, while a repeated entry 3 index 5 or
        // anything in entry 2 is refused. The starting value of -1 lets the first item be any
        // entry.
        if (found < previous_entry || (found == previous_entry && index <= previous_index)) {
            return replay_fail(c, kReplayStateMismatch, "noncanonical_initial_state",
                               "replay initial state locations must be strictly ordered and unique");
        }
        previous_entry = found;
        previous_index = index;
        const StateDescriptorEntry& entry = d.entries[found];
        // Elements of an entry lie back to back: offset 100, width 4 and index 3 give byte 112.
        // The index was checked against the count above.
        uint8_t* out = buffer + entry.offset + entry.width * static_cast<uint64_t>(index);
        status = read_state_value(c, cJSON_GetObjectItemCaseSensitive(item, "value"), entry, out);
        if (status != 0) return status;
    }
    return 0;
}

// Hashes twice for different reasons: first to show that the listed values produce the recorded
// digest before the game is touched, then to show that the game really holds that state after the
// restore.
int32_t restore_initial_state(ReplayContext* c, uint8_t* buffer, int32_t n) {
    int32_t status = build_initial_state(c, buffer);
    if (status != 0) return status;
    const char* expected = cJSON_GetObjectItemCaseSensitive(c->initial_state, "state_sha256")->valuestring;
    char digest[65];
    // A false return carries no code of its own, so the status is taken from the receipt.
    if (!replay_state_hash(c, buffer, digest)) return c->receipt.status;
    if (strcmp(digest, expected) != 0) {
        return replay_fail(c, kReplayStateMismatch, "state_mismatch", "replay initial state hash differs");
    }
    // From here on the game's state may have changed, and a later failure does not put the former
    // state back. Any result other than the full byte count is a failure, including a partial
    // restore.
    const int32_t restored = c->ops.restore(c->ops.context, buffer, n);
    if (restored != n) {
        return replay_fail(c, kReplayStateMismatch, "state_bytes_mismatch", "replay state snapshot restore returned %d",
                           restored);
    }
    // Reuses the same buffer, so the snapshot built from the file is no longer needed by this
    // point.
    if (!replay_snapshot_hash(c, buffer, digest)) return c->receipt.status;
    if (strcmp(digest, expected) != 0) {
        return replay_fail(c, kReplayStateMismatch, "state_mismatch", "replay restored initial state hash differs");
    }
    return 0;
}

}  // namespace

// Needs a context with a loaded root. A bad call returns before the receipt is touched, since
// there may be no context to record it in.
int32_t replay_apply_initial_state(ReplayContext* context, const SnapshotOps* ops) {
    if (context == nullptr || context->root == nullptr || ops == nullptr) return kReplayBadCall;
    ReplayContext* c = context;
    // Copied into the context, so the caller's SnapshotOps struct need not outlive this call; what
    // its context pointer refers to still must.
    c->ops = *ops;
    if (c->ops.size == nullptr || c->ops.write == nullptr || c->ops.restore == nullptr) {
        return replay_fail(c, kReplayMissingOps, "missing_snapshot_abi",
                           "replay requires size, write, and restore state snapshot operations");
    }
    const int32_t n = c->ops.size(c->ops.context);
    if (n < 0 || static_cast<uint64_t>(n) != c->descriptor.required_bytes) {
        return replay_fail(c, kReplayStateMismatch, "state_bytes_mismatch",
                           "replay state snapshot size %d differs from descriptor", n);
    }
    // The snapshot buffer and the hash's stream serve every checkpoint after.
    if (c->snapshot == nullptr) {
        // A size of 0 still asks for one byte, because malloc(0) may return null and would look
        // like a failed allocation. The context keeps the buffer even when a later step fails, and
        // a repeated call reuses it.
        c->snapshot = static_cast<uint8_t*>(malloc(n > 0 ? static_cast<size_t>(n) : 1));
    }
    if (c->snapshot == nullptr) {
        return replay_fail(c, kReplayBound, "allocation_failed", "replay state snapshot allocation failed");
    }
    if (c->state_stream.bytes == nullptr && !state_hash_stream_build(&c->state_stream, &c->descriptor)) {
        return replay_fail(c, kReplayBound, "allocation_failed", "replay state hash stream allocation failed");
    }
    // Needed on every call: malloc leaves the bytes undefined, and a reused buffer holds an
    // earlier state, while elements absent from the file must read as zero.
    memset(c->snapshot, 0, static_cast<size_t>(n > 0 ? n : 1));
    const int32_t status = restore_initial_state(c, c->snapshot, n);
    if (status != 0) return status;
    // Reached just when both hashes matched; on an earlier return this function leaves the applied
    // mark unset.
    c->initial_state_applied = 1;
    c->receipt.status = 0;
    c->receipt.tick = 0;
    c->receipt.verified = 1;
    return 0;
}
