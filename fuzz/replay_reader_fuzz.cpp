// The replay reader over any bytes: loaded against a tiny build (so small
// inputs reach every check, the initial state and the input feed) and
// against the real one. No input may crash, hang or trip a sanitizer.
#include <cstddef>
#include <cstdint>

#include "replay/initial_state.h"
#include "replay/input_feed.h"
#include "replay/replay_reader.h"
#include "replay/replay_types.h"
#include "replay/verify.h"
#include "tests/replay/tiny_replay.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    ReplayContext c;
    replay_init(&c);
    const tiny::Build& b = tiny::build();
    if (replay_load(&c, data, size, &b.identity, &b.descriptor) == 0) {
        memset(tiny::g_state, 0, sizeof tiny::g_state);
        const SnapshotOps ops = tiny::ops();
        if (replay_apply_initial_state(&c, &ops) == 0) {
            int32_t i32[8];
            float f32[4];
            // At most two checkpoints' worth: enough to reach the final state
            // of a small file without letting one input run for long.
            for (uint64_t t = 1; t <= 600; ++t) {
                if (replay_input_for_tick(&c, t, i32, 8, f32, 4) != 0) break;
                if (replay_verify_tick(&c, t) != 0) break;
            }
        }
    }
    replay_destroy(&c);
    replay_init(&c);
    replay_load(&c, data, size, replay_identity(), replay_state_descriptor());
    replay_destroy(&c);
    return 0;
}
