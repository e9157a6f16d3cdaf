/*
 * Turns the dog's position into a countdown per plate and answers from it which fences are closed.
 * update_latches writes the countdowns in app_world_latches_hold; latch_held reads them for both
 * fence tests. Those answers therefore date from the last update, even if the dog has moved since.
 */
#include "game/world/latches.h"

#include "game/world/world_model.h"
#include "guest_runtime/state_globals.h"

namespace {

// Ticks a plate keeps its gates open after the dog last stood on it.
constexpr int32_t kPlateHoldTicks = 300;
// Plates are generous: the dog counts as on the plate this far outside it.
constexpr float kPlateReach = 8.0f;


bool fence_in_range(int32_t f) {
    return f >= 0 && f < kFenceCapacity;
}

}  // namespace

void update_latches() {
    const int32_t count = world_latch_limit();
    for (int32_t i = 0; i < count; ++i) {
        if (dog_on_plate(i)) {
            // Refilled, not added to: after the dog leaves, the next update gives 299 and the
            // 300th gives 0, which releases the gates.
            app_world_latches_hold[i] = kPlateHoldTicks;
        } else if (app_world_latches_hold[i] > 0) {
            app_world_latches_hold[i] = app_world_latches_hold[i] - 1;
        }
    }
}

bool dog_on_plate(int32_t i) {
    if (i < 0 || i >= kLatchCapacity) return false;
    const float x = app_world_latches_x[i];
    const float y = app_world_latches_y[i];
    const float right = x + app_world_latches_w[i];
    const float bottom = y + app_world_latches_h[i];
    // A plate at x 100, 40 wide, takes a dog from x 92 to 148.
    return app_world_dog_x >= x - kPlateReach && app_world_dog_x <= right + kPlateReach &&
           app_world_dog_y >= y - kPlateReach && app_world_dog_y <= bottom + kPlateReach;
}

bool latch_held(int32_t n) {
    return n >= 0 && n < world_latch_limit() && app_world_latches_hold[n] > 0;
}

bool fence_blocks_sheep(int32_t f) {
    // An index outside the fence arrays blocks nobody.
    if (!fence_in_range(f)) return false;
    return app_world_fences_kind[f] != FenceKind::gate || !latch_held(app_world_fences_link[f]);
}

bool fence_blocks_dog(int32_t f) {
    if (!fence_in_range(f)) return false;
    const int32_t kind = app_world_fences_kind[f];
    // A gate with link -1 fails latch_held, so it stays shut.
    return kind != FenceKind::hurdle && (kind != FenceKind::gate || !latch_held(app_world_fences_link[f]));
}
