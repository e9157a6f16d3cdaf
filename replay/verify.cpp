// The replay's verification: after the checkpoint ticks and the final tick
// the game's state is written and hashed, and its digest compared with the
// recording's.
#include "replay/verify.h"

#include <cjson/cJSON.h>

#include <cstdio>
#include <cstring>

#include "replay/receipt.h"
#include "replay/state_hash.h"

namespace {

// Checks the replay one tick at a time: replay_verify_tick looks up the digest expected for the
// tick, has replay_snapshot_hash fill c->snapshot and hash it, and compares the two digests as
// text. The context carries the progress from call to call: the checkpoint cursor, the last
// verified tick and the receipt with the outcome. A tick must be verified before the next one is
// played, since only next_input_tick - 1 is accepted.
const char* digest_of(const cJSON* record) {
    return cJSON_GetObjectItemCaseSensitive(record, "state_sha256")->valuestring;
}

}  // namespace

int32_t replay_snapshot_hash(ReplayContext* c, uint8_t* buffer, char out[65]) {
    if (c->ops.write == nullptr) {
        replay_fail(c, kReplayMissingOps, "missing_snapshot_abi", "replay state snapshot write operation is unavailable");
        return 0;
    }
    const auto length = static_cast<int32_t>(c->descriptor.required_bytes);
    const int32_t written = c->ops.write(c->ops.context, buffer, length);
    // Any other length, shorter, longer or negative, ends here, so a buffer that the writer filled
    // only in part is not hashed.
    if (written != length) {
        replay_fail(c, kReplayStateMismatch, "state_bytes_mismatch", "replay state snapshot write returned %d", written);
        return 0;
    }
    return replay_state_hash(c, buffer, out);
}

int32_t replay_verify_tick(ReplayContext* context, uint64_t tick) {
    if (context == nullptr || context->root == nullptr || !context->initial_state_applied) return kReplayBadCall;
    ReplayContext* c = context;
    // With next_input_tick at 1 the second test alone would accept tick 0, hence the first.
    if (tick == 0 || tick != c->next_input_tick - 1) {
        return replay_fail(c, kReplayWrongTick, "tick_sequence", "replay verification expected tick %llu, found %llu",
                           static_cast<unsigned long long>(c->next_input_tick - 1),
                           static_cast<unsigned long long>(tick));
    }
    const char* expected = nullptr;
    if (tick == c->total_ticks) {
        expected = digest_of(c->final_state);
    } else if (c->checkpoint != nullptr &&
               static_cast<uint64_t>(cJSON_GetObjectItemCaseSensitive(c->checkpoint, "tick")->valuedouble) == tick) {
        expected = digest_of(c->checkpoint);
        // The cursor moves only when its checkpoint's tick comes up, so the checkpoints must be in
        // ascending order: one whose tick has already passed would hold back those behind it.
        c->checkpoint = c->checkpoint->next;
        c->next_checkpoint += 1;
    }
    if (expected == nullptr) {
        replay_receipt_reset(&c->receipt, tick, 0);
        return 0;
    }
    char actual[65];
    if (!replay_snapshot_hash(c, c->snapshot, actual)) return c->receipt.status;
    if (strcmp(actual, expected) != 0) {
        c->receipt.tick = tick;
        // With tick 100 verified last and a mismatch at 200, the divergence lies within 101..=200.
        c->receipt.interval_start = c->last_verified_tick + 1;
        return replay_fail(c, kReplayStatusDiverged, "replay_diverged",
                           "replay diverged within ticks %llu..=%llu; detected at checkpoint %llu (expected %.64s, "
                           "actual %.64s)",
                           static_cast<unsigned long long>(c->last_verified_tick + 1),
                           static_cast<unsigned long long>(tick), static_cast<unsigned long long>(tick), expected,
                           actual);
    }
    c->last_verified_tick = tick;
    replay_receipt_reset(&c->receipt, tick, 1);
    if (tick == c->total_ticks) {
        c->complete = 1;
        c->receipt.status = kReplayComplete;
        c->receipt.completed = 1;
        snprintf(c->receipt.code, sizeof c->receipt.code, "%s", "replay_complete");
    }
    return c->receipt.status;
}
