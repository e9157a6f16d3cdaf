#include "game/world/world_step.h"

#include "game/world/camera.h"
#include "game/world/carts.h"
#include "game/world/dog.h"
#include "game/world/flock_intents.h"
#include "game/world/goals.h"
#include "game/world/latches.h"
#include "game/world/neighbors.h"
#include "game/world/separation.h"
#include "game/world/sheep_constraints.h"
#include "game/world/world_model.h"
#include "guest_runtime/maths.h"
#include "guest_runtime/state_globals.h"

namespace {

void count_down(int32_t& ticks) {
    if (ticks > 0) ticks = ticks - 1;
}

template <bool EveryPair>
void step() {
    if (app_ui_screen != UiScreen::playing) return;
    app_world_tick = wrap_add_i32(app_world_tick, 1);
    // Plates see the dog where the previous tick left it.
    update_latches();
    update_carts();
    // Settle the dog against the carts' new places and the gates' new state
    // before it moves.
    resolve_dog_collisions();
    steer_dog();
    // The flock sees the dog where it stands after this tick's move.
    if constexpr (EveryPair) {
        build_neighbor_lists_every_pair();
    } else {
        build_neighbor_lists();
    }
    // Nothing that the constraints read moves between the intents and the
    // separation passes, so one map serves both.
    ConstraintMap constraints;
    constraint_map_build(constraints);
    compute_sheep_intents(constraints);
    // The commit may complete the course and open the results screen; the
    // rest of the tick still runs.
    if constexpr (EveryPair) {
        separate_intents_every_pair(constraints);
        commit_flock_step_every_pair();
    } else {
        separate_intents(constraints);
        commit_flock_step_after_search();
    }
    update_camera();
    // A bark started by this tick's input is already in force above and
    // loses its first tick here.
    count_down(app_world_dog_bark_ticks);
    count_down(app_world_dog_bark_cooldown);
    count_down(app_ui_toast);
}

}  // namespace

void world_step() {
    step<false>();
}

void world_step_every_pair() {
    step<true>();
}
