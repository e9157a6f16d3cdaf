// Stand-in for replay verification until the replay reader lands: loading
// any replay fails with an honest receipt, so a replay run stops with -1
// instead of running unverified.
#include <cstdio>
#include <cstring>

#include "replay/replay_types.h"

struct ReplayIdentity {
    int32_t unused;
};
struct StateDescriptor {
    int32_t unused;
};

namespace {
const ReplayIdentity g_identity{0};
const StateDescriptor g_descriptor{0};
int32_t ops_size(void*) { return 0; }
int32_t ops_write(void*, uint8_t*, int32_t) { return -1; }
int32_t ops_restore(void*, const uint8_t*, int32_t) { return -1; }
}  // namespace

void replay_init(ReplayContext* context) {
    if (context != nullptr) memset(context, 0, sizeof *context);
}

int32_t replay_load(ReplayContext* context, const uint8_t* data, uint64_t length,
                    const ReplayIdentity* identity, const StateDescriptor* descriptor) {
    if (context == nullptr || data == nullptr || identity == nullptr || descriptor == nullptr ||
        length < 1 || length > 268435456u) {
        return -1;
    }
    context->receipt.status = -2;
    snprintf(context->receipt.code, sizeof context->receipt.code, "%s", "replay_unsupported");
    snprintf(context->receipt.diagnostic, sizeof context->receipt.diagnostic, "%s",
             "this build does not verify replays");
    return -2;
}

int32_t replay_apply_initial_state(ReplayContext* context, const SnapshotOps* ops) {
    return context == nullptr || ops == nullptr || context->impl == nullptr ? -1 : 0;
}

void replay_destroy(ReplayContext* context) {
    if (context != nullptr) memset(context, 0, sizeof *context);
}

int32_t replay_input_for_tick(ReplayContext* context, uint64_t, int32_t*, int32_t, float*, int32_t) {
    return context == nullptr ? -1 : 0;
}

int32_t replay_verify_tick(ReplayContext* context, uint64_t) { return context == nullptr ? -1 : 0; }

const ReplayReceipt* replay_receipt(const ReplayContext* context) {
    return context == nullptr ? nullptr : &context->receipt;
}

const ReplayIdentity* replay_identity() { return &g_identity; }
const StateDescriptor* replay_state_descriptor() { return &g_descriptor; }
SnapshotOps snapshot_ops() { return SnapshotOps{nullptr, ops_size, ops_write, ops_restore}; }
