// Loading a replay file: the build's descriptor checked, the file parsed
// with cJSON and every member checked strictly in the order below, the
// identity compared with the build's, every input change simulated through
// the lanes, and the checkpoints placed. The parsed tree is kept for the run.
#include "replay/replay_reader.h"

#include <cjson/cJSON.h>

#include <cstdlib>
#include <cstring>
#include <iterator>

#include "replay/json_budget.h"
#include "replay/json_text.h"
#include "replay/receipt.h"
#include "replay/replay_checks.h"
#include "replay/replay_types.h"
#include "replay/state_hash.h"

namespace {

constexpr uint64_t kTicksMax = 1000000;
constexpr uint64_t kSegmentsMax = 1000000;
constexpr uint64_t kValuesMax = 1000000;
constexpr int32_t kListMax = 4096;
constexpr int32_t kChangesMax = 8192;
// The longest replay, 1,000,000 ticks at one checkpoint per 256, needs 3,906 checkpoints, which
// fits below this limit.
constexpr int32_t kCheckpointsMax = 4096;
constexpr uint64_t kCheckpointEvery = 256;
// Doubles, because cJSON's numbers are doubles. Every 32-bit integer is exact in a double, so
// comparing and casting within these limits loses nothing.
constexpr double kU32Max = 4294967295.0;
constexpr double kI32Min = -2147483648.0;
constexpr double kI32Max = 2147483647.0;

// Each list is an array of known size, from which keys() takes the count. The order of a list
// decides which absent field is reported first.
#define KEYS(name, ...) constexpr const char* name[] = {__VA_ARGS__}
KEYS(kTopKeys, "schema_version", "identity", "initial_state", "initial_input", "segments", "checkpoints",
     "total_ticks", "final_state");
KEYS(kIdentityKeys, "compatibility", "producer");
KEYS(kCompatibilityKeys, "kavrin_version", "release_id", "source_sha256", "state_layout_sha256",
     "compiler_layout_sha256", "host_schema_version", "host_i32_count", "host_f32_count", "input_usage_sha256",
     "tick_rate_hz", "hash_scope", "determinism_profile", "observed_i32", "observed_f32");
KEYS(kCompatibilityOptional, "asset_manifest_sha256", "controller_schema_version");
KEYS(kObservedKeys, "slot", "index", "path", "family");
KEYS(kProducerKeys, "target", "runtime_sha256");
KEYS(kInitialStateKeys, "values", "state_sha256");
KEYS(kInitialInputKeys, "i32_values", "f32_bits");
KEYS(kSegmentKeys, "tick_gap", "run_ticks", "i32_changes", "f32_changes");
KEYS(kI32ChangeKeys, "slot", "value");
KEYS(kF32ChangeKeys, "slot", "bits");
KEYS(kTickKeys, "tick", "state_sha256");
#undef KEYS

// N comes from the array itself, so a key added to a list is counted without another edit. These
// lists have no optional keys; check_compatibility builds its own KeyList because it has some.
template <size_t N>
constexpr KeyList keys(const char* const (&required)[N]) {
    return KeyList{required, static_cast<int32_t>(N), nullptr, 0};
}

const cJSON* member(const cJSON* object, const char* key) { return cJSON_GetObjectItemCaseSensitive(object, key); }

// The length of an array, walking its list but stopping past limit, so a
// huge array costs no more than the bound it breaks.
int64_t bounded_length(const cJSON* array, int64_t limit) {
    int64_t n = 0;
    // The result is at most limit + 1, which is enough to show that the limit is broken. With a
    // limit of 4,096, a list of a million items returns 4,097 after as many steps.
    for (const cJSON* e = array->child; e != nullptr && n <= limit; e = e->next) ++n;
    return n;
}

// ---- The build's descriptor -------------------------------------------------

uint8_t width_of(const char* type) {
    // Names must match exactly. An unknown one gives 0, which check_state_descriptor refuses
    // before it divides by the width.
    static const struct {
        const char* name;
        uint8_t width;
    } kTypes[] = {{"bool", 1}, {"u8", 1}, {"u16", 2}, {"i32", 4}, {"f32", 4}, {"u32", 4}, {"f64", 8}};
    for (const auto& t : kTypes) {
        if (strcmp(type, t.name) == 0) return t.width;
    }
    return 0;
}

bool bounded_length_text(const char* text, size_t lo, size_t hi) {
    if (text == nullptr) return false;
    // Reading stops after hi + 1 bytes, so an overlong text gives hi + 1 and fails without being
    // walked to its end.
    const size_t n = strnlen(text, hi + 1);
    return n >= lo && n <= hi;
}

// The entries must describe a packed layout with no holes: scalars first in ascending path order,
// then collections by path and field, each starting where the one before ended. For example, an
// i32 scalar at offset 0, a u8 scalar at 4 and an f64 collection of 3 at 5 require 4 + 1 + 24 = 29
// bytes. Offsets follow the sizes alone, without padding for alignment.
int32_t check_state_descriptor(ReplayContext* c) {
    const StateDescriptor& d = c->descriptor;
    const char* const code = "invalid_state_descriptor";
    // Null entries are allowed for a count of 0; the final comparison then requires required_bytes
    // to be 0 too.
    if (d.required_bytes > kReplayFileBytesMax || d.count > 1000000 || (d.entries == nullptr && d.count != 0)) {
        return replay_fail(c, kReplayInvalid, code, "replay state descriptor is outside bounds");
    }
    uint64_t sum = 0;
    bool seen_collection = false;
    const StateDescriptorEntry* previous_scalar = nullptr;
    const StateDescriptorEntry* previous_collection = nullptr;
    for (size_t n = 0; n < d.count; ++n) {
        const StateDescriptorEntry& e = d.entries[n];
        // The null tests come first because the strcmp and length checks after them read the
        // strings.
        if (e.kind == nullptr || e.path == nullptr || e.field == nullptr || e.type == nullptr ||
            (strcmp(e.kind, "scalar") != 0 && strcmp(e.kind, "collection") != 0) ||
            !bounded_length_text(e.path, 1, kReplayTextBytesMax) ||
            !bounded_length_text(e.field, 0, kReplayTextBytesMax) ||
            !bounded_length_text(e.type, 1, kReplayTextBytesMax)) {
            return replay_fail(c, kReplayInvalid, code, "replay state descriptor entry %zu is invalid", n);
        }
        const uint8_t width = width_of(e.type);
        if (width == 0) {
            return replay_fail(c, kReplayInvalid, code, "replay state descriptor entry %zu has unsupported type", n);
        }
        const bool scalar = strcmp(e.kind, "scalar") == 0;
        // A scalar is a single value with no field name, so its field must be the empty string
        // rather than null, and its count 1.
        if (e.width != width || (scalar && (e.field[0] != '\0' || e.count != 1))) {
            return replay_fail(c, kReplayInvalid, code, "replay state descriptor entry %zu has invalid width or count",
                               n);
        }
        if (scalar) {
            // Once a collection has been seen, no scalar may follow. The comparison refuses equal
            // paths too, so a scalar path cannot occur twice.
            if (seen_collection || (previous_scalar != nullptr && strcmp(e.path, previous_scalar->path) <= 0)) {
                return replay_fail(c, kReplayInvalid, code, "replay scalar descriptor entries are not sorted");
            }
            previous_scalar = &e;
        } else {
            if (previous_collection != nullptr) {
                const int order = strcmp(e.path, previous_collection->path);
                // Entries of one collection share its path and are told apart by field, so equal
                // paths are fine as long as the field rises. The same path and field twice is
                // refused.
                if (order < 0 || (order == 0 && strcmp(e.field, previous_collection->field) <= 0)) {
                    return replay_fail(c, kReplayInvalid, code, "replay collection descriptor fields are not sorted");
                }
            }
            seen_collection = true;
            previous_collection = &e;
        }
        // The offset has to equal the bytes counted so far, which rules out both gaps and
        // overlaps. A count of at most 1,000,000 and a width of at most 8 keep the product below
        // at 8,000,000 or less.
        if (e.offset != sum || e.count > 1000000 || e.count > UINT64_MAX / width) {
            return replay_fail(c, kReplayInvalid, code, "replay state descriptor entry %zu is not contiguous", n);
        }
        sum += e.count * width;
        // Testing after every entry keeps the running sum within the required size, instead of
        // finding out at the end.
        if (sum > d.required_bytes) {
            return replay_fail(c, kReplayInvalid, code, "replay state descriptor entry %zu exceeds required bytes", n);
        }
    }
    // A sum that is too large was refused in the loop, so what is caught here is a layout that
    // ends short of the required bytes.
    if (sum != d.required_bytes) {
        return replay_fail(c, kReplayInvalid, code, "replay state descriptor coverage differs from required bytes");
    }
    return 0;
}

// ---- identity -----------------------------------------------------------------

int32_t check_observed(ReplayContext* c, const cJSON* compatibility, const char* key, double lanes,
                       const ObservedSlot* build, uint64_t build_count) {
    // Compares one recorded list of observed lanes with the build's, item by item. lanes is the
    // recorded host count for that type and bounds each index; check_compatibility later requires
    // the same count of the build, so an accepted index fits the real host frame.
    const cJSON* list = member(compatibility, key);
    if (!cJSON_IsArray(list) || bounded_length(list, kListMax) > kListMax) {
        return replay_fail(c, kReplayInvalid, "invalid_descriptor", "replay descriptor '%s' is not bounded", key);
    }
    // Equal counts are also what keeps build[i] within the build's array in the loop below.
    if (static_cast<uint64_t>(bounded_length(list, kListMax)) != build_count) {
        return replay_fail(c, kReplayIdentityMismatch, "identity_mismatch",
                           "replay descriptor '%s' count differs from packaged identity", key);
    }
    uint64_t i = 0;
    double previous_index = -1;
    for (const cJSON* e = list->child; e != nullptr; e = e->next, ++i) {
        int32_t status = replay_check_object(c, e, keys(kObservedKeys));
        if (status != 0) return status;
        double slot = 0, index = 0;
        if ((status = replay_read_integer(c, e, "slot", 0, kListMax - 1, &slot)) != 0) return status;
        if ((status = replay_read_integer(c, e, "index", 0, lanes - 1, &index)) != 0) return status;
        const char* path = nullptr;
        const char* family = nullptr;
        // Both texts are read before either status is returned, so if both fail the receipt names
        // family, the later one.
        const int32_t path_status = replay_read_text(c, e, "path", &path);
        const int32_t family_status = replay_read_text(c, e, "family", &family);
        if (path_status != 0) return path_status;
        if (family_status != 0) return family_status;
        // The slot must be the item's position, and the indexes must rise strictly, so two slots
        // can never write the same host lane. Indexes 3, 7, 7 fail at the third item.
        if (slot != static_cast<double>(i) || (i > 0 && index <= previous_index)) {
            return replay_fail(c, kReplayInvalid, "noncanonical_descriptor",
                               "replay descriptor '%s' is not sorted and canonical", key);
        }
        previous_index = index;
        const ObservedSlot& b = build[i];
        if (slot != b.slot || index != b.index || strcmp(path, b.path) != 0 || strcmp(family, b.family) != 0) {
            return replay_fail(c, kReplayIdentityMismatch, "identity_mismatch",
                               "replay descriptor '%s' differs from packaged identity", key);
        }
    }
    return 0;
}

// Reads the plain members and checks their form before comparing them with the build, so a
// malformed one is reported as invalid rather than as a mismatch. The counts go into the context
// only after everything here has agreed.
int32_t check_compatibility(ReplayContext* c, const cJSON* compat) {
    const KeyList list{kCompatibilityKeys, static_cast<int32_t>(std::size(kCompatibilityKeys)),
                       kCompatibilityOptional, static_cast<int32_t>(std::size(kCompatibilityOptional))};
    int32_t status = replay_check_object(c, compat, list);
    if (status != 0) return status;

    const char* text[2] = {};
    const int32_t version_status = replay_read_text(c, compat, "kavrin_version", &text[0]);
    const int32_t release_status = replay_read_text(c, compat, "release_id", &text[1]);
    if (version_status != 0) return version_status;
    if (release_status != 0) return release_status;
    const char* digests[4] = {};
    const char* digest_keys[4] = {"source_sha256", "state_layout_sha256", "compiler_layout_sha256",
                                  "input_usage_sha256"};
    for (int k = 0; k < 4; ++k) {
        if ((status = replay_read_hash(c, compat, digest_keys[k], &digests[k])) != 0) return status;
    }
    double schema = 0, i32_count = 0, f32_count = 0, rate = 0;
    if ((status = replay_read_integer(c, compat, "host_schema_version", 1, kU32Max, &schema)) != 0) return status;
    if ((status = replay_read_integer(c, compat, "host_i32_count", 1, kListMax, &i32_count)) != 0) return status;
    if ((status = replay_read_integer(c, compat, "host_f32_count", 1, kListMax, &f32_count)) != 0) return status;
    if ((status = replay_read_integer(c, compat, "tick_rate_hz", 1, kU32Max, &rate)) != 0) return status;
    const char* scope = nullptr;
    const char* profile = nullptr;
    const int32_t scope_status = replay_read_text(c, compat, "hash_scope", &scope);
    const int32_t profile_status = replay_read_text(c, compat, "determinism_profile", &profile);
    if (scope_status != 0) return scope_status;
    if (profile_status != 0) return profile_status;

    // An absent member and a JSON null mean the same for both optional fields: the recording names
    // no value.
    const cJSON* asset = member(compat, "asset_manifest_sha256");
    const char* asset_digest = nullptr;
    if (asset != nullptr && !cJSON_IsNull(asset)) {
        if (!replay_is_digest(asset)) {
            return replay_fail(c, kReplayInvalid, "invalid_hash",
                               "replay optional field '%s' is not lowercase 64-hex or null", "asset_manifest_sha256");
        }
        asset_digest = asset->valuestring;
    }
    const cJSON* controller = member(compat, "controller_schema_version");
    // Zero stands for no recorded version. It cannot collide with a recorded one, which must be at
    // least 1, so a build whose version is 0 accepts only recordings without the field.
    double controller_version = 0;
    if (controller != nullptr && !cJSON_IsNull(controller)) {
        status = replay_read_integer(c, compat, "controller_schema_version", 1, kU32Max, &controller_version);
        if (status != 0) return status;
    }
    // The form allows just this one scope, so another value is invalid in itself, whatever the
    // build's identity says.
    if (strcmp(scope, "simulation_after_tick") != 0) {
        return replay_fail(c, kReplayInvalid, "invalid_hash_scope", "replay hash_scope must be simulation_after_tick");
    }
    const ReplayIdentity& id = c->identity;
    if ((status = check_observed(c, compat, "observed_i32", i32_count, id.observed_i32, id.observed_i32_count)) != 0) {
        return status;
    }
    if ((status = check_observed(c, compat, "observed_f32", f32_count, id.observed_f32, id.observed_f32_count)) != 0) {
        return status;
    }

    // The two arrays are matched by position and must be kept in the same order. The position is
    // also the field number in the diagnostic: field 2 is source_sha256.
    const char* recorded[8] = {text[0], text[1], digests[0], digests[1], digests[2], digests[3], scope, profile};
    const char* built[8] = {id.kavrin_version,         id.release_id,         id.source_sha256,
                            id.state_layout_sha256,    id.compiler_layout_sha256, id.input_usage_sha256,
                            id.hash_scope,             id.determinism_profile};
    for (size_t field = 0; field < 8; ++field) {
        // A null field in the build's identity counts as a mismatch, and testing it first keeps
        // strcmp from reading it.
        if (built[field] == nullptr || strcmp(built[field], recorded[field]) != 0) {
            return replay_fail(c, kReplayIdentityMismatch, "identity_mismatch",
                               "portable replay compatibility differs at field %zu", field);
        }
    }
    // The digests agree when both are absent or both are present and equal; one without the other
    // is a mismatch.
    const bool asset_same = id.asset_manifest_sha256 == nullptr
                                ? asset_digest == nullptr
                                : asset_digest != nullptr && strcmp(id.asset_manifest_sha256, asset_digest) == 0;
    if (!asset_same) {
        return replay_fail(c, kReplayIdentityMismatch, "identity_mismatch",
                           "portable replay asset identity differs (package %.64s, recording %.64s)",
                           id.asset_manifest_sha256 != nullptr ? id.asset_manifest_sha256 : "null",
                           asset_digest != nullptr ? asset_digest : "null");
    }
    if (controller_version != id.controller_schema_version) {
        return replay_fail(c, kReplayIdentityMismatch, "identity_mismatch", "portable replay controller schema differs");
    }
    if (schema != id.host_schema_version || i32_count != id.host_i32_count || f32_count != id.host_f32_count ||
        rate != id.tick_rate_hz) {
        return replay_fail(c, kReplayIdentityMismatch, "identity_mismatch", "portable replay host dimensions differ");
    }
    // Later steps depend on these four: the observed counts size the lanes in read_initial_input,
    // and the host counts are what replay_input_for_tick requires of its caller.
    c->host_i32_count = static_cast<uint32_t>(i32_count);
    c->host_f32_count = static_cast<uint32_t>(f32_count);
    c->observed_i32_count = id.observed_i32_count;
    c->observed_f32_count = id.observed_f32_count;
    return 0;
}

// The producer is checked for form only. Neither member is compared with the build, so a recording
// made on another target is not refused for that here.
int32_t check_producer(ReplayContext* c, const cJSON* producer) {
    int32_t status = replay_check_object(c, producer, keys(kProducerKeys));
    if (status != 0) return status;
    if ((status = replay_read_text(c, producer, "target", nullptr)) != 0) return status;
    return replay_read_hash(c, producer, "runtime_sha256", nullptr);
}

int32_t check_identity(ReplayContext* c, const cJSON* identity) {
    int32_t status = replay_check_object(c, identity, keys(kIdentityKeys));
    if (status != 0) return status;
    const cJSON* compat = member(identity, "compatibility");
    if ((status = check_compatibility(c, compat)) != 0) return status;
    if ((status = check_producer(c, member(identity, "producer"))) != 0) return status;
    // This comes after check_compatibility, which has proved input_usage_sha256 to be a string and
    // the observed lists well formed, so valuestring can be read without another test. The call
    // gives only true or false, and the status is taken from the receipt.
    if (!replay_input_usage_hash(c, compat, member(compat, "input_usage_sha256")->valuestring)) {
        return c->receipt.status;
    }
    return 0;
}

// ---- initial state and input -------------------------------------------------

int32_t check_initial_state(ReplayContext* c, const cJSON* initial) {
    int32_t status = replay_check_object(c, initial, keys(kInitialStateKeys));
    if (status != 0) return status;
    // Both checks name what failed: a bare status would be reported as a
    // recording that merely ended early.
    if (!replay_is_digest(member(initial, "state_sha256"))) {
        return replay_fail(c, kReplayInvalid, "invalid_hash", "replay field '%s' is not lowercase 64-hex",
                           "state_sha256");
    }
    // Only the type and the length of the array are checked here; the items themselves are not
    // looked at.
    const cJSON* values = member(initial, "values");
    if (!cJSON_IsArray(values) || bounded_length(values, kValuesMax) > static_cast<int64_t>(kValuesMax)) {
        return replay_fail(c, kReplayInvalid, "invalid_initial_state",
                           "replay initial_state values must be an array of at most %llu items",
                           static_cast<unsigned long long>(kValuesMax));
    }
    return 0;
}

// Resets the lanes from initial_input (checked by read_initial_input).
void reset_lanes(ReplayContext* c) {
    // The writes stay in range because read_initial_input has matched each list's length to its
    // lane count. With a count of 0 the list is empty and the null lane pointer is never used. It
    // runs twice in a load: to set the baseline, and again after check_segments has altered the
    // lanes.
    uint64_t k = 0;
    for (const cJSON* v = member(c->initial_input, "i32_values")->child; v != nullptr; v = v->next) {
        c->i32_lanes[k++] = static_cast<int32_t>(v->valuedouble);
    }
    k = 0;
    for (const cJSON* v = member(c->initial_input, "f32_bits")->child; v != nullptr; v = v->next) {
        c->f32_lanes[k++] = static_cast<uint32_t>(v->valuedouble);
    }
}

// Needs the observed counts that check_compatibility stores. An overlong list measures 4,097 at
// most, which no accepted count equals, so the length comparison refuses it as well.
int32_t read_initial_input(ReplayContext* c, const cJSON* input) {
    const int32_t status = replay_check_object(c, input, keys(kInitialInputKeys));
    if (status != 0) return status;
    const cJSON* i32_values = member(input, "i32_values");
    const cJSON* f32_bits = member(input, "f32_bits");
    if (!cJSON_IsArray(i32_values) || !cJSON_IsArray(f32_bits) ||
        static_cast<uint64_t>(bounded_length(i32_values, kListMax)) != c->observed_i32_count ||
        static_cast<uint64_t>(bounded_length(f32_bits, kListMax)) != c->observed_f32_count) {
        return replay_fail(c, kReplayInvalid, "input_dimensions",
                           "replay initial_input lengths do not match observed descriptors");
    }
    // With no observed lanes the pointer stays null. calloc may return null for a size of 0, which
    // would otherwise look like a failed allocation.
    if (c->observed_i32_count > 0) {
        c->i32_lanes = static_cast<int32_t*>(calloc(c->observed_i32_count, sizeof(int32_t)));
        if (c->i32_lanes == nullptr) {
            return replay_fail(c, kReplayBound, "allocation_failed", "replay i32 baseline allocation failed");
        }
    }
    if (c->observed_f32_count > 0) {
        c->f32_lanes = static_cast<uint32_t*>(calloc(c->observed_f32_count, sizeof(uint32_t)));
        if (c->f32_lanes == nullptr) {
            return replay_fail(c, kReplayBound, "allocation_failed", "replay f32 baseline allocation failed");
        }
    }
    // All values are checked before reset_lanes casts them, since casting a double outside the
    // target's range is undefined in C++.
    for (const cJSON* v = i32_values->child; v != nullptr; v = v->next) {
        if (!replay_is_integer(v, kI32Min, kI32Max)) {
            return replay_fail(c, kReplayInvalid, "invalid_input", "replay i32 baseline contains a non-i32 value");
        }
    }
    for (const cJSON* v = f32_bits->child; v != nullptr; v = v->next) {
        if (!replay_is_integer(v, 0, kU32Max)) {
            return replay_fail(c, kReplayInvalid, "invalid_input", "replay f32 baseline contains invalid bits");
        }
    }
    reset_lanes(c);
    return 0;
}

// ---- segments -------------------------------------------------------------------

int32_t check_changes(ReplayContext* c, size_t k, const cJSON* list, bool is_f32) {
    // Plays the changes into the lanes while checking them, so each is compared with the value
    // that its lane would hold at that point of the run. If a lane holds 5, a change to 5 is
    // redundant; a change to 6 is accepted, and so is one back to 5 in a later segment. The lanes
    // are left altered, and load resets them afterwards.
    const uint64_t n = is_f32 ? c->observed_f32_count : c->observed_i32_count;
    if (!cJSON_IsArray(list) || bounded_length(list, kChangesMax) > kChangesMax) {
        return replay_fail(c, kReplayBound, "changes_too_large", "replay segment %zu changes are not bounded", k);
    }
    // Without observed lanes no slot is valid and the lane array is null, so even one change is
    // refused before its slot is read.
    if (n == 0 && list->child != nullptr) {
        return replay_fail(c, kReplayInvalid, "input_dimensions",
                           "replay segment %zu contains changes for an empty input lane", k);
    }
    // Starting at -1 lets the first change use slot 0. After that the slots must rise strictly, so
    // a lane changes at most once in a segment.
    double previous = -1;
    for (const cJSON* change = list->child; change != nullptr; change = change->next) {
        int32_t status = replay_check_object(c, change, is_f32 ? keys(kF32ChangeKeys) : keys(kI32ChangeKeys));
        if (status != 0) return status;
        double slot = 0;
        if ((status = replay_read_integer(c, change, "slot", 0, static_cast<double>(n) - 1, &slot)) != 0) {
            return status;
        }
        if (slot <= previous) {
            return replay_fail(c, kReplayInvalid, "noncanonical_change",
                               "replay segment %zu changes are not sorted and unique", k);
        }
        previous = slot;
        const size_t s = static_cast<size_t>(slot);
        if (is_f32) {
            double bits = 0;
            if ((status = replay_read_integer(c, change, "bits", 0, kU32Max, &bits)) != 0) return status;
            // Bit patterns are compared, not float values: 0.0 and -0.0 differ here, and a NaN
            // equals the same NaN pattern.
            if (c->f32_lanes[s] == static_cast<uint32_t>(bits)) {
                return replay_fail(c, kReplayInvalid, "redundant_change",
                                   "replay segment %zu contains a redundant f32 change", k);
            }
            c->f32_lanes[s] = static_cast<uint32_t>(bits);
        } else {
            const cJSON* value = member(change, "value");
            if (!replay_is_integer(value, kI32Min, kI32Max)) {
                return replay_fail(c, kReplayInvalid, "invalid_input",
                                   "replay i32 change is outside signed 32-bit bounds");
            }
            if (c->i32_lanes[s] == static_cast<int32_t>(value->valuedouble)) {
                return replay_fail(c, kReplayInvalid, "redundant_change",
                                   "replay segment %zu contains a redundant i32 change", k);
            }
            c->i32_lanes[s] = static_cast<int32_t>(value->valuedouble);
        }
    }
    return 0;
}

// base is the last tick covered so far. For total_ticks 20, a run of 12 takes it to 12, and then a
// gap of 3 with a run of 5 takes it to 20. Needs total_ticks and the lanes to be set already,
// since the changes are simulated along the way.
int32_t check_segments(ReplayContext* c, const cJSON* segments) {
    if (!cJSON_IsArray(segments) || segments->child == nullptr ||
        bounded_length(segments, kSegmentsMax) > static_cast<int64_t>(kSegmentsMax)) {
        return replay_fail(c, kReplayInvalid, "invalid_segments", "replay must contain 1..%llu segments",
                           static_cast<unsigned long long>(kSegmentsMax));
    }
    uint64_t base = 0;
    int k = 0;
    for (const cJSON* segment = segments->child; segment != nullptr; segment = segment->next, ++k) {
        int32_t status = replay_check_object(c, segment, keys(kSegmentKeys));
        if (status != 0) return status;
        double gap = 0, run = 0;
        if ((status = replay_read_integer(c, segment, "tick_gap", 0, kTicksMax, &gap)) != 0) return status;
        if ((status = replay_read_integer(c, segment, "run_ticks", 1, kTicksMax, &run)) != 0) return status;
        // Tick 1 must belong to a run; the state before it is already given by initial_input.
        if (k == 0 && gap != 0) {
            return replay_fail(c, kReplayInvalid, "segment_coverage", "replay first segment must have tick_gap=0");
        }
        const cJSON* i32_changes = member(segment, "i32_changes");
        const cJSON* f32_changes = member(segment, "f32_changes");
        // The limit holds for both lists together: 5,000 i32 changes and 4,000 f32 changes make
        // 9,000 and are refused, though either list alone would fit within 8,192.
        if (!cJSON_IsArray(i32_changes) || !cJSON_IsArray(f32_changes) ||
            bounded_length(i32_changes, kChangesMax) + bounded_length(f32_changes, kChangesMax) > kChangesMax) {
            return replay_fail(c, kReplayBound, "changes_too_large", "replay segment %d has too many changes", k);
        }
        // No overflow is possible: base has not passed total_ticks, and each of the three terms is
        // at most 1,000,000.
        const uint64_t end = base + static_cast<uint64_t>(gap) + static_cast<uint64_t>(run);
        if (end > c->total_ticks) {
            return replay_fail(c, kReplayBound, "segment_coverage", "replay segment %d exceeds total_ticks", k);
        }
        if ((status = check_changes(c, static_cast<size_t>(k), i32_changes, false)) != 0) return status;
        if ((status = check_changes(c, static_cast<size_t>(k), f32_changes, true)) != 0) return status;
        base = end;
    }
    // Ending exactly on the last tick guarantees that replay_advance_segment finds a segment for
    // every tick up to total_ticks.
    if (base != c->total_ticks) {
        return replay_fail(c, kReplayInvalid, "segment_coverage", "replay segment coverage ends at %llu, expected %llu",
                           static_cast<unsigned long long>(base), static_cast<unsigned long long>(c->total_ticks));
    }
    return 0;
}

// ---- checkpoints ----------------------------------------------------------------

int32_t check_checkpoints(ReplayContext* c, const cJSON* checkpoints, const cJSON* final_state) {
    // Requires a checkpoint at every full 256 ticks and a final state at the last tick. A replay
    // of 1,000 ticks has checkpoints at 256, 512 and 768, and final_state covers tick 1,000. One
    // of 200 ticks has an empty array.
    if (!cJSON_IsArray(checkpoints) || bounded_length(checkpoints, kCheckpointsMax) > kCheckpointsMax) {
        return replay_fail(c, kReplayBound, "checkpoints_too_large", "replay checkpoints exceed their bound");
    }
    const uint64_t expected = c->total_ticks / kCheckpointEvery;
    if (static_cast<uint64_t>(bounded_length(checkpoints, kCheckpointsMax)) != expected) {
        return replay_fail(c, kReplayInvalid, "checkpoint_coverage", "replay must contain exactly %llu checkpoints",
                           static_cast<unsigned long long>(expected));
    }
    const double total = static_cast<double>(c->total_ticks);
    const cJSON* last = nullptr;
    int i = 0;
    for (const cJSON* checkpoint = checkpoints->child; checkpoint != nullptr; checkpoint = checkpoint->next, ++i) {
        int32_t status = replay_check_object(c, checkpoint, keys(kTickKeys));
        if (status != 0) return status;
        double tick = 0;
        if ((status = replay_read_integer(c, checkpoint, "tick", 1, total, &tick)) != 0) return status;
        if ((status = replay_read_hash(c, checkpoint, "state_sha256", nullptr)) != 0) return status;
        // The tick follows from the position alone: item 0 must be 256 and item 1 must be 512.
        // With the exact count above, this leaves no room for an omitted or repeated checkpoint.
        if (tick != static_cast<double>(kCheckpointEvery * static_cast<uint64_t>(i + 1))) {
            return replay_fail(c, kReplayInvalid, "checkpoint_coverage", "replay checkpoint %d has a noncanonical tick",
                               i);
        }
        last = checkpoint;
    }
    int32_t status = replay_check_object(c, final_state, keys(kTickKeys));
    if (status != 0) return status;
    double tick = 0;
    if ((status = replay_read_integer(c, final_state, "tick", 1, total, &tick)) != 0) return status;
    const char* final_digest = nullptr;
    if ((status = replay_read_hash(c, final_state, "state_sha256", &final_digest)) != 0) return status;
    if (tick != total) {
        return replay_fail(c, kReplayInvalid, "checkpoint_coverage", "replay final tick does not equal total_ticks");
    }
    // When total_ticks is a multiple of 256, such as 512, the last checkpoint and the final state
    // describe the same tick and must carry the same digest. Otherwise the last checkpoint lies
    // earlier and there is nothing to compare.
    if (last != nullptr && member(last, "tick")->valuedouble == total &&
        strcmp(member(last, "state_sha256")->valuestring, final_digest) != 0) {
        return replay_fail(c, kReplayInvalid, "checkpoint_coverage",
                           "replay final checkpoint does not match final state");
    }
    return 0;
}

// ---- the whole file ---------------------------------------------------------------

// What JSON does not allow and cJSON let through (replay/json_text.h).
int32_t check_text(ReplayContext* c, const char* text, uint64_t length) {
    const JsonTextCheck t = replay_json_check_text(text, length);
    const auto at = static_cast<unsigned long long>(t.offset);
    // A key is named as the file spells it, escapes and all, so the
    // diagnostic shows what cJSON would have cut.
    const int key_bytes = static_cast<int>(t.length < 128 ? t.length : 128);
    switch (t.fault) {
        case JsonTextFault::none:
            return 0;
        case JsonTextFault::byte_order_mark:
            return replay_fail(c, kReplayInvalid, "invalid_json", "replay JSON begins with a byte-order mark");
        case JsonTextFault::whitespace:
            return replay_fail(c, kReplayInvalid, "invalid_json",
                               "replay JSON has the byte 0x%02x outside a string at offset %llu",
                               static_cast<unsigned char>(text[t.offset]), at);
        case JsonTextFault::number:
            return replay_fail(c, kReplayInvalid, "invalid_json",
                               "replay JSON number at offset %llu is not in JSON's form", at);
        case JsonTextFault::control:
            return replay_fail(c, kReplayInvalid, "invalid_json",
                               "replay JSON string holds the unescaped control byte 0x%02x at offset %llu",
                               static_cast<unsigned char>(text[t.offset]), at);
        case JsonTextFault::escape:
            return replay_fail(c, kReplayInvalid, "invalid_json",
                               "replay JSON string has an escape without four hexadecimal digits at offset %llu", at);
        case JsonTextFault::key_nul:
            // The offset is that of the opening quote, so the key starts one byte later. The
            // explicit length is needed because the key in the file's text ends at a quote, not at
            // a NUL. It is reported as an unknown field because no listed key contains a NUL.
            return replay_fail(c, kReplayUnknownKey, "unknown_field", "replay object contains unknown field '%.*s'",
                               key_bytes, text + t.offset + 1);
        case JsonTextFault::text_nul:
            return replay_fail(c, kReplayInvalid, "invalid_text",
                               "replay string at offset %llu holds an escaped NUL (\\u0000)", at);
    }
    return 0;
}

// The file's bytes are parsed where they are: cJSON reads by length and
// never past it, so no terminated copy is made, and the largest admitted
// file is held once and read in one pass.
int32_t parse(ReplayContext* c, const uint8_t* data, uint64_t length) {
    // Turns the bytes into a tree and then applies the rules that the parser leaves open. On a
    // parse failure there is no tree or arena to keep, and the three causes get separate
    // diagnostics: the file's bound, the machine's memory, or the text itself.
    const char* text = reinterpret_cast<const char*>(data);
    const ReplayJsonParse parsed = replay_json_parse(text, length);
    switch (parsed.failure) {
        case ReplayJsonFailure::none:
            break;
        case ReplayJsonFailure::bound:
            return replay_fail(c, kReplayBound, "allocation_failed",
                               "replay JSON needs more than its parse bound of %llu bytes",
                               static_cast<unsigned long long>(parsed.bound));
        case ReplayJsonFailure::memory:
            return replay_fail(c, kReplayBound, "allocation_failed",
                               "replay JSON parse could not allocate beyond %llu bytes",
                               static_cast<unsigned long long>(parsed.held));
        case ReplayJsonFailure::syntax:
            return replay_fail(c, kReplayInvalid, "invalid_json", "replay JSON could not be parsed");
    }
    // Stored before the remaining checks, so that when one of them fails, replay_destroy finds the
    // arena and releases it.
    c->root = parsed.root;
    c->json_arena = parsed.arena;
    // The parser was not asked to require the end of the text, so it stops after the first value.
    // Only JSON whitespace may follow that value.
    for (const char* p = parsed.end; p < text + length; ++p) {
        if (*p != ' ' && *p != '\t' && *p != '\n' && *p != '\r') {
            return replay_fail(c, kReplayInvalid, "invalid_json", "replay JSON contains trailing data");
        }
    }
    // Only the parsed value is scanned; the loop above has already covered the bytes after it.
    return check_text(c, text, static_cast<uint64_t>(parsed.end - text));
}

// The order matters beyond which fault is reported first. The identity supplies the lane counts
// for the initial input, the initial input fills the lanes that the segments are simulated on, and
// total_ticks bounds both segments and checkpoints. Whatever is allocated on the way is left in
// the context when a step fails, for replay_load to release.
int32_t load(ReplayContext* c, const uint8_t* data, uint64_t length) {
    int32_t status = check_state_descriptor(c);
    if (status != 0) return status;
    if ((status = parse(c, data, length)) != 0) return status;
    const cJSON* root = c->root;
    if ((status = replay_check_object(c, root, keys(kTopKeys))) != 0) return status;
    // With equal bounds, 3 is the only version accepted.
    if ((status = replay_read_integer(c, root, "schema_version", 3, 3, nullptr)) != 0) return status;
    if ((status = check_identity(c, member(root, "identity"))) != 0) return status;
    c->initial_state = member(root, "initial_state");
    if ((status = check_initial_state(c, c->initial_state)) != 0) return status;
    c->initial_input = member(root, "initial_input");
    if ((status = read_initial_input(c, c->initial_input)) != 0) return status;
    double total = 0;
    if ((status = replay_read_integer(c, root, "total_ticks", 1, kTicksMax, &total)) != 0) return status;
    c->total_ticks = static_cast<uint64_t>(total);
    c->segments = member(root, "segments");
    if ((status = check_segments(c, c->segments)) != 0) return status;
    reset_lanes(c);  // undoes the simulation of the changes
    c->checkpoints = member(root, "checkpoints");
    c->final_state = member(root, "final_state");
    if ((status = check_checkpoints(c, c->checkpoints, c->final_state)) != 0) return status;
    // Sets the cursors to the start of the run. segment_base, segment_index and segment_applied
    // are still 0 from the memset in replay_load, which fits a first segment that starts at tick
    // 1. checkpoint is null for a replay shorter than 256 ticks.
    c->segment = c->segments->child;
    c->checkpoint = c->checkpoints->child;
    c->next_input_tick = 1;
    c->receipt.status = 0;
    return 0;
}

}  // namespace

// Frees nothing, so it is meant for a context that holds no loaded replay. The zeroed pointers let
// replay_destroy run on a context that was never loaded.
void replay_init(ReplayContext* context) {
    if (context != nullptr) memset(context, 0, sizeof *context);
}

// On success the context owns the tree and the lanes until replay_destroy. On failure everything
// is released and only the receipt stays. The context's old contents are cleared without being
// freed, so one that still holds a replay must be destroyed first.
int32_t replay_load(ReplayContext* context, const uint8_t* data, uint64_t length, const ReplayIdentity* identity,
                    const StateDescriptor* descriptor) {
    // A bad call returns before the context is touched, so it leaves no receipt entry and a replay
    // already loaded stays as it was.
    if (context == nullptr || data == nullptr || identity == nullptr || descriptor == nullptr || length < 1 ||
        length > kReplayFileBytesMax) {
        return kReplayBadCall;
    }
    memset(context, 0, sizeof *context);
    // These copy the structs only. What their pointers refer to, such as the descriptor's entries,
    // stays with the caller and must outlive the context.
    context->identity = *identity;
    context->descriptor = *descriptor;
    if (load(context, data, length) == 0) return 0;
    // replay_destroy clears the whole context, receipt included, so the receipt is copied out
    // first and put back for the caller to read.
    ReplayReceipt receipt = context->receipt;
    // A failed load must not return 0, so a failure that set no status in the receipt becomes
    // kReplayInvalid.
    if (receipt.status == 0) receipt.status = kReplayInvalid;
    replay_destroy(context);
    context->receipt = receipt;
    return receipt.status;
}

// The tree is released through its arena and never with cJSON_Delete, because its nodes are pieces
// of larger blocks and not allocations of their own. The final memset also clears the cursors that
// pointed into the tree, and leaves null pointers so that a second call does not free the same
// memory again.
void replay_destroy(ReplayContext* context) {
    if (context == nullptr) return;
    replay_json_release(context->json_arena);  // the tree with it
    free(context->i32_lanes);
    free(context->f32_lanes);
    state_hash_stream_release(&context->state_stream);
    free(context->snapshot);
    memset(context, 0, sizeof *context);
}
