/*
 * Checks single values of a parsed tree and records the first fault in the context's receipt, so a
 * caller only has to pass on a nonzero status. A caller checks an object's keys first and then
 * fetches its members through the readers, which also refuse an absent member. Texts and digests
 * are handed out as pointers into the tree and last only as long as it does. An output is written
 * only on success and may be null when just the check is wanted.
 */
#include "replay/replay_checks.h"

#include <cmath>
#include <cstring>

#include "replay/receipt.h"

namespace {

bool listed(const char* key, const char* const* list, int32_t count) {
    for (int32_t i = 0; i < count; ++i) {
        if (strcmp(key, list[i]) == 0) return true;
    }
    return false;
}

}  // namespace

int32_t replay_check_object(ReplayContext* context, const cJSON* value, const KeyList& keys) {
    if (!cJSON_IsObject(value)) {
        return replay_fail(context, kReplayInvalid, "invalid_object", "replay value must be an object");
    }
    // Each member is compared with the earlier ones before its key is looked
    // up. The first offending member ends the walk, so the members before it
    // are distinct listed keys: the comparisons stay within the key lists'
    // length however many members an object has.
    for (const cJSON* member = value->child; member != nullptr; member = member->next) {
        // This test comes before any comparison, so the earlier members' keys are known to be
        // non-null in the strcmp below.
        if (member->string == nullptr) {
            return replay_fail(context, kReplayInvalid, "invalid_key", "replay object has a missing key");
        }
        for (const cJSON* earlier = value->child; earlier != member; earlier = earlier->next) {
            if (strcmp(earlier->string, member->string) == 0) {
                return replay_fail(context, kReplayDuplicateKey, "duplicate_field",
                                   "replay object contains duplicate field '%s'", member->string);
            }
        }
        if (!listed(member->string, keys.required, keys.required_count) &&
            !listed(member->string, keys.optional, keys.optional_count)) {
            return replay_fail(context, kReplayUnknownKey, "unknown_field", "replay object contains unknown field '%s'",
                               member->string);
        }
    }
    // The first absent key in list order is the one reported. A member whose value is JSON null
    // counts as present, and its reader has to judge it.
    for (int32_t i = 0; i < keys.required_count; ++i) {
        if (cJSON_GetObjectItemCaseSensitive(value, keys.required[i]) == nullptr) {
            return replay_fail(context, kReplayInvalid, "missing_field", "replay object is missing field '%s'",
                               keys.required[i]);
        }
    }
    return 0;
}

// Both bounds are inclusive. With 1 to 10, the numbers 3 and 3.0 pass, while 3.5 fails because its
// floor is 3. A null item is not a number and fails too.
bool replay_is_integer(const cJSON* item, double lo, double hi) {
    if (!cJSON_IsNumber(item)) return false;
    const double v = item->valuedouble;
    return std::isfinite(v) && v >= lo && v <= hi && std::floor(v) == v;
}

// Uppercase digits are refused, so equal digests have equal spelling and strcmp is enough to
// compare them.
bool replay_is_digest(const cJSON* item) {
    if (!cJSON_IsString(item) || item->valuestring == nullptr || strlen(item->valuestring) != 64) return false;
    for (const char* c = item->valuestring; *c != '\0'; ++c) {
        if (!((*c >= '0' && *c <= '9') || (*c >= 'a' && *c <= 'f'))) return false;
    }
    return true;
}

int32_t replay_read_integer(ReplayContext* context, const cJSON* object, const char* key, double lo, double hi,
                            double* out) {
    const cJSON* item = cJSON_GetObjectItemCaseSensitive(object, key);
    // An absent member fails here as well, so a caller with an optional field must test for its
    // presence first.
    if (!replay_is_integer(item, lo, hi)) {
        return replay_fail(context, kReplayInvalid, "invalid_integer", "replay field '%s' is outside its integer bounds",
                           key);
    }
    if (out != nullptr) *out = item->valuedouble;
    return 0;
}

int32_t replay_read_text(ReplayContext* context, const cJSON* object, const char* key, const char** out) {
    const cJSON* item = cJSON_GetObjectItemCaseSensitive(object, key);
    // An absent member, one of another type and an empty string all give length 0 and so share one
    // failure.
    const size_t n = cJSON_IsString(item) && item->valuestring != nullptr ? strlen(item->valuestring) : 0;
    if (n < 1 || n > kReplayTextBytesMax) {
        return replay_fail(context, kReplayInvalid, "invalid_text", "replay field '%s' is not bounded text", key);
    }
    if (out != nullptr) *out = item->valuestring;
    return 0;
}

int32_t replay_read_hash(ReplayContext* context, const cJSON* object, const char* key, const char** out) {
    const cJSON* item = cJSON_GetObjectItemCaseSensitive(object, key);
    if (!replay_is_digest(item)) {
        return replay_fail(context, kReplayInvalid, "invalid_hash", "replay field '%s' is not lowercase 64-hex", key);
    }
    if (out != nullptr) *out = item->valuestring;
    return 0;
}
