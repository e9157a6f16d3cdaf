// The replay's input: before each tick the recorded lanes are written into
// the host frame in place of live input.
#include "replay/input_feed.h"

#include <cjson/cJSON.h>

#include <cstring>

#include "replay/receipt.h"
#include "replay/replay_types.h"

namespace {

// Each change carries the lane's new value, not a difference, and lanes without a change keep what
// they hold. Nothing is tested here: check_changes has already bounded every slot and value at
// load.
void apply_changes(ReplayContext* c, const cJSON* segment) {
    for (const cJSON* change = cJSON_GetObjectItemCaseSensitive(segment, "i32_changes")->child; change != nullptr;
         change = change->next) {
        const auto slot = static_cast<size_t>(cJSON_GetObjectItemCaseSensitive(change, "slot")->valuedouble);
        c->i32_lanes[slot] = static_cast<int32_t>(cJSON_GetObjectItemCaseSensitive(change, "value")->valuedouble);
    }
    for (const cJSON* change = cJSON_GetObjectItemCaseSensitive(segment, "f32_changes")->child; change != nullptr;
         change = change->next) {
        const auto slot = static_cast<size_t>(cJSON_GetObjectItemCaseSensitive(change, "slot")->valuedouble);
        c->f32_lanes[slot] = static_cast<uint32_t>(cJSON_GetObjectItemCaseSensitive(change, "bits")->valuedouble);
    }
}

uint64_t ticks_of(const cJSON* segment, const char* key) {
    return static_cast<uint64_t>(cJSON_GetObjectItemCaseSensitive(segment, key)->valuedouble);
}

}  // namespace

// segment_base is the last tick of the segment before, and the cursor only moves forward. With
// segments of gap 0, run 10 and then gap 5, run 3, ticks 1 to 10 fall in the first run, 11 to 15
// return in the gap, and 16 to 18 give gap_end 15 and run_end 18.
int32_t replay_advance_segment(ReplayContext* c, uint64_t tick) {
    for (;;) {
        if (c->segment == nullptr) {
            replay_fail(c, kReplayInvalid, "segment_coverage", "replay has no segment for tick %llu",
                        static_cast<unsigned long long>(tick));
            return 0;
        }
        const uint64_t gap_end = c->segment_base + ticks_of(c->segment, "tick_gap");
        const uint64_t run_end = gap_end + ticks_of(c->segment, "run_ticks");
        if (tick <= gap_end) return 1;  // lanes keep their values through the gap
        if (tick <= run_end) break;
        // Changes of a segment left behind are not applied here, so a caller that jumped over a
        // whole run would lose them. replay_input_for_tick admits only the next tick and a run has
        // at least one, so it enters every run it passes.
        c->segment_index += 1;
        c->segment_base = run_end;
        c->segment_applied = 0;
        c->segment = c->segment->next;  // segments are walked along their list, never by index
    }
    if (!c->segment_applied) {
        apply_changes(c, c->segment);
        c->segment_applied = 1;
    }
    return 1;
}

int32_t replay_input_for_tick(ReplayContext* context, uint64_t tick, int32_t* host_i32, int32_t i32_lanes,
                              float* host_f32, int32_t f32_lanes) {
    if (context == nullptr || host_i32 == nullptr || host_f32 == nullptr) return kReplayBadCall;
    ReplayContext* c = context;
    // The exact match with the loaded counts keeps the writes below inside the host arrays, since
    // loading held each observed index below them.
    if (!c->initial_state_applied || i32_lanes < 0 || f32_lanes < 0 ||
        static_cast<uint32_t>(i32_lanes) != c->host_i32_count || static_cast<uint32_t>(f32_lanes) != c->host_f32_count) {
        return replay_fail(c, kReplayBadCall, "input_dimensions", "replay HostFrame dimensions are not initialized");
    }
    if (tick != c->next_input_tick || tick == 0 || tick > c->total_ticks) {
        return replay_fail(c, kReplayWrongTick, "tick_sequence", "replay expected tick %llu, found %llu",
                           static_cast<unsigned long long>(c->next_input_tick), static_cast<unsigned long long>(tick));
    }
    if (!replay_advance_segment(c, tick)) return c->receipt.status;
    // Clearing first removes live input from the lanes that the recording does not observe.
    memset(host_i32, 0, sizeof(int32_t) * static_cast<size_t>(i32_lanes));
    memset(host_f32, 0, sizeof(float) * static_cast<size_t>(f32_lanes));
    const ReplayIdentity& id = c->identity;
    for (uint64_t s = 0; s < c->observed_i32_count; ++s) host_i32[id.observed_i32[s].index] = c->i32_lanes[s];
    for (uint64_t s = 0; s < c->observed_f32_count; ++s) {
        // The recorded bit pattern, unchanged: no float conversion touches it.
        memcpy(&host_f32[id.observed_f32[s].index], &c->f32_lanes[s], sizeof(float));
    }
    // The expected tick moves only once the frame is filled, so a refused call leaves it as it
    // was.
    c->next_input_tick += 1;
    replay_receipt_reset(&c->receipt, tick, 0);
    return 0;
}
