// Stand-in for replay verification until the replay reader lands: loading
// any replay fails with an honest receipt, so a replay run stops with -1
// instead of running unverified.
#include <cstdio>
#include <cstring>

#include "replay/replay_types.h"

void replay_init(ReplayContext* context) {
    if (context != nullptr) memset(context, 0, sizeof *context);
}

int32_t replay_load(ReplayContext* context, const uint8_t* data, uint64_t length,
                    const ReplayIdentity* identity, const StateDescriptor* descriptor) {
    if (context == nullptr || data == nullptr || identity == nullptr || descriptor == nullptr ||
        length < 1 || length > kReplayFileBytesMax) {
        return -1;
    }
    return replay_fail(context, -2, "replay_unsupported", "%s", "this build does not verify replays");
}

int32_t replay_apply_initial_state(ReplayContext* context, const SnapshotOps* ops) {
    return context == nullptr || ops == nullptr || context->root == nullptr ? -1 : 0;
}

void replay_destroy(ReplayContext* context) {
    if (context != nullptr) memset(context, 0, sizeof *context);
}

int32_t replay_input_for_tick(ReplayContext* context, uint64_t, int32_t*, int32_t, float*, int32_t) {
    return context == nullptr ? -1 : 0;
}

int32_t replay_verify_tick(ReplayContext* context, uint64_t) { return context == nullptr ? -1 : 0; }
