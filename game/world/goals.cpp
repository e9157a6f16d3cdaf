#include "game/world/goals.h"

#include "game/world/neighbors.h"
#include "game/world/observations.h"
#include "game/world/separation.h"
#include "game/world/world_model.h"
#include "guest_runtime/maths.h"
#include "guest_runtime/state_globals.h"

namespace {

// Leaving a goal drains the dwell count this fast instead of resetting it.
constexpr int32_t kDwellDrain = 4;
// A sheep this far (squared, 180 px) from the flock's mean counts as split.
constexpr float kSplitDistanceSq = 32400.0f;
// More than one in this many sheep away from the mean splits the flock.
constexpr int32_t kSplitShareDivisor = 5;
constexpr int32_t kSplitLimitTicks = 180;
constexpr int32_t kCompletionTicks = 120;
// Calm is budgeted per second of stress, the accumulated sum per tick.
constexpr int32_t kCalmBudgetScale = 60;

CourseResultHook course_result_hook = nullptr;

// Strictly inside: a sheep on the goal's edge is still outside.
bool inside_goal(int32_t g, float x, float y) {
    return app_world_goals_x[g] < x && x < app_world_goals_x[g] + app_world_goals_w[g] &&
           app_world_goals_y[g] < y && y < app_world_goals_y[g] + app_world_goals_h[g];
}

// Adds a tick's stress to the course's sum. The sum of a very long session
// would wrap past the i32 range and could then award the calm star; it stops
// at the ends of the range instead (no legitimate course comes near them).
int32_t add_stress_saturating(int32_t sum, int32_t add) {
    const int64_t total = static_cast<int64_t>(sum) + static_cast<int64_t>(add);
    if (total > INT32_MAX) return INT32_MAX;
    if (total < INT32_MIN) return INT32_MIN;
    return static_cast<int32_t>(total);
}

// First goal, in goal order, of the sheep's tag that it is inside and that
// still needs sheep; -1 when there is none.
int32_t dwell_target(int32_t i, int32_t goals) {
    for (int32_t g = 0; g < goals; ++g) {
        if (app_world_goals_tag[g] == app_world_sheep_tag[i] &&
            inside_goal(g, app_world_sheep_x[i], app_world_sheep_y[i]) &&
            app_world_goals_delivered[g] < app_world_goals_required[g]) {
            return g;
        }
    }
    return -1;
}

void update_dwell(int32_t i, int32_t goals) {
    const int32_t g = dwell_target(i, goals);
    if (g >= 0) {
        if (app_world_sheep_dwell_goal[i] != g) {
            app_world_sheep_dwell_goal[i] = g;
            app_world_sheep_dwell_ticks[i] = 0;
        }
        app_world_sheep_dwell_ticks[i] = wrap_add_i32(app_world_sheep_dwell_ticks[i], 1);
        if (app_world_sheep_dwell_ticks[i] >= goal_dwell_ticks(app_world_goals_kind[g])) {
            app_world_sheep_settled[i] = 1;
            app_world_sheep_vx[i] = 0.0f;
            app_world_sheep_vy[i] = 0.0f;
            // Later sheep of this tick already see the new count.
            app_world_goals_delivered[g] = wrap_add_i32(app_world_goals_delivered[g], 1);
            app_world_sheep_dwell_goal[i] = -1;
            app_world_sheep_dwell_ticks[i] = 0;
        }
    } else if (app_world_sheep_dwell_ticks[i] > 0) {
        app_world_sheep_dwell_ticks[i] = app_world_sheep_dwell_ticks[i] - kDwellDrain;
        if (app_world_sheep_dwell_ticks[i] <= 0) {
            app_world_sheep_dwell_ticks[i] = 0;
            app_world_sheep_dwell_goal[i] = -1;
        }
    }
}

// The goal's occupants, hold progress and phase; `dwellers` are the free
// sheep with dwell ticks and a goal of the course, in slot order (the only
// sheep that can count towards a goal).
void update_goal_progress(int32_t g, const int32_t* dwellers, int32_t dweller_count) {
    app_world_goals_occupants[g] = app_world_goals_delivered[g];
    float hp = static_cast<float>(app_world_goals_delivered[g]);
    const float n = static_cast<float>(goal_dwell_ticks(app_world_goals_kind[g]));
    for (int32_t d = 0; d < dweller_count; ++d) {
        const int32_t k = dwellers[d];
        if (app_world_sheep_dwell_goal[k] != g) continue;
        if (inside_goal(g, app_world_sheep_x[k], app_world_sheep_y[k])) {
            app_world_goals_occupants[g] = wrap_add_i32(app_world_goals_occupants[g], 1);
        }
        hp = hp + clamp_f32(static_cast<float>(app_world_sheep_dwell_ticks[k]) / n, 0.0f, 1.0f);
    }
    const int32_t required = app_world_goals_required[g];
    const int32_t delivered = app_world_goals_delivered[g];
    app_world_goals_hold_progress[g] =
        required <= 0 ? 1.0f : clamp_f32(hp / static_cast<float>(required), 0.0f, 1.0f);
    if (delivered >= required) {
        app_world_goals_phase[g] = GoalPhase::secured;
        app_world_goals_hold_progress[g] = 1.0f;
    } else if (app_world_goals_occupants[g] > delivered ||
               (required > 0 &&
                app_world_goals_hold_progress[g] > static_cast<float>(delivered) / static_cast<float>(required))) {
        app_world_goals_phase[g] = GoalPhase::hold;
    } else {
        app_world_goals_phase[g] = GoalPhase::open;
    }
}

// The flock is split while more than a fifth of its free sheep stand far
// from the mean of all sheep, settled ones included: sheep left out in the
// field far from the pens count as split.
void update_split(int32_t flock, float sum_x, float sum_y) {
    int32_t count = 0;
    if (app_world_active_count > 0) {
        const float mx = sum_x / static_cast<float>(app_world_active_count);
        const float my = sum_y / static_cast<float>(app_world_active_count);
        // A count, whatever order the sheep come in: four at a time, each
        // square as distance_squared takes it.
        typedef float Lanes __attribute__((vector_size(16)));
        typedef int32_t Mask __attribute__((vector_size(16)));
        Mask far = Mask{};
        int32_t k = 0;
        for (; k + 4 <= flock; k += 4) {
            Lanes x;
            Lanes y;
            __builtin_memcpy(&x, app_world_sheep_x + k, sizeof x);
            __builtin_memcpy(&y, app_world_sheep_y + k, sizeof y);
            const Lanes dx = x - mx;
            const Lanes dy = y - my;
            const Lanes d = dx * dx + dy * dy;
            Mask free;
            for (int l = 0; l < 4; ++l) free[l] = app_world_sheep_settled[k + l] ? 0 : -1;
            far -= (d > kSplitDistanceSq) & free;
        }
        count = far[0] + far[1] + far[2] + far[3];
        for (; k < flock; ++k) {
            if (app_world_sheep_settled[k]) continue;
            if (distance_squared(app_world_sheep_x[k], app_world_sheep_y[k], mx, my) > kSplitDistanceSq) {
                count = count + 1;
            }
        }
    }
    if (count > app_world_active_count / kSplitShareDivisor) {
        app_world_split_ticks = wrap_add_i32(app_world_split_ticks, 1);
    } else if (app_world_split_ticks > 0) {
        app_world_split_ticks = app_world_split_ticks - 1;
    }
}

}  // namespace

int32_t course_stars(int32_t ticks, int32_t par_ticks, int32_t accumulated_stress, int32_t calm_budget,
                     int32_t split_ticks) {
    int32_t stars = 1;
    if (ticks <= par_ticks) stars = stars + 1;
    if (accumulated_stress <= wrap_mul_i32(calm_budget, kCalmBudgetScale)) stars = stars + 1;
    if (split_ticks > kSplitLimitTicks) {
        stars = stars - 1;
        if (stars < 1) stars = 1;
    }
    return stars;
}

namespace {

// Before the sheep take their intents, for a commit that follows this tick's
// neighbour search: the largest move of a free sheep on either axis, and
// the square within which each free sheep's list holds every unsettled
// sheep (the whole neighbour radius for a list that is not full, else the
// square to its last entry, at the positions the lists were made from).
// Anything not finite gives a reach of 0, which proves nothing.
ListedReach listed_reach(int32_t flock) {
    constexpr float kNeighborRadiusSq = 19600.0f;
    constexpr float kFarMove = 1000000.0f;
    const ListedReach nothing{0.0f, 0.0f};
    // The moves, four sheep at a time, settled ones too (theirs is 0 after
    // this tick's intents; any other only makes the bound larger). The
    // largest is the same in whatever order they come.
    typedef float Lanes __attribute__((vector_size(16)));
    typedef int32_t Mask __attribute__((vector_size(16)));
    const Lanes zero = Lanes{};
    const Lanes far = Lanes{} + kFarMove;
    Lanes most = zero;
    Mask near = Mask{} - 1;
    int32_t k = 0;
    for (; k + 4 <= flock; k += 4) {
        Lanes x;
        Lanes y;
        Lanes ix;
        Lanes iy;
        __builtin_memcpy(&x, app_world_sheep_x + k, sizeof x);
        __builtin_memcpy(&y, app_world_sheep_y + k, sizeof y);
        __builtin_memcpy(&ix, app_world_intents_x + k, sizeof ix);
        __builtin_memcpy(&iy, app_world_intents_y + k, sizeof iy);
        Lanes dx = ix - x;
        Lanes dy = iy - y;
        dx = dx < zero ? zero - dx : dx;
        dy = dy < zero ? zero - dy : dy;
        near &= (dx < far) & (dy < far);
        most = dx > most ? dx : most;
        most = dy > most ? dy : most;
    }
    for (int l = 0; l < 4; ++l) {
        if (!near[l]) return nothing;
    }
    float moved = 0.0f;
    for (int l = 0; l < 4; ++l) moved = most[l] > moved ? most[l] : moved;
    for (; k < flock; ++k) {
        const float dx = abs_f32(app_world_intents_x[k] - app_world_sheep_x[k]);
        const float dy = abs_f32(app_world_intents_y[k] - app_world_sheep_y[k]);
        if (!(dx < kFarMove) || !(dy < kFarMove)) return nothing;
        moved = dx > moved ? dx : moved;
        moved = dy > moved ? dy : moved;
    }
    // The reach: the least square to the last entry of a full list.
    float reach = kNeighborRadiusSq;
    for (int32_t i = 0; i < flock; ++i) {
        if (app_world_sheep_settled[i] || app_world_neighbor_count[i] < kNeighborSlots) continue;
        const int32_t last = app_world_neighbor_ids[i * kNeighborSlots + kNeighborSlots - 1];
        if (!sheep_slot_in_flock(last, flock)) return nothing;
        const float dx = app_world_sheep_x[i] - app_world_sheep_x[last];
        const float dy = app_world_sheep_y[i] - app_world_sheep_y[last];
        const float xx = dx * dx;
        const float yy = dy * dy;
        const float d = xx + yy;
        // A listed sheep is nearer than the radius; one that is not, or a
        // NaN, means the list was not made from these positions.
        if (!(d < kNeighborRadiusSq)) return nothing;
        reach = d < reach ? d : reach;
    }
    return ListedReach{moved, reach};
}

enum class Spacing { searched, after_search, every_pair };

void commit_flock(Spacing spacing) {
    const int32_t flock = world_sheep_limit();
    const int32_t goals = world_goal_limit();
    app_world_delivered = 0;
    app_world_total_stress = 0;
    for (int32_t g = 0; g < goals; ++g) {
        if (app_world_goals_delivered[g] < app_world_goals_required[g]) app_world_goals_phase[g] = GoalPhase::open;
    }

    const ListedReach reach = spacing == Spacing::after_search ? listed_reach(flock) : ListedReach{0.0f, 0.0f};
    commit_sheep_range(0, flock);
    float sum_x = 0.0f;
    float sum_y = 0.0f;
    int32_t dwellers[kSheepCapacity];
    int32_t dweller_count = 0;
    for (int32_t i = 0; i < flock; ++i) {
        // A sheep's dwell reads and writes its own fields alone (and the
        // goals' counts), so all sheep may take their intents first.
        app_world_total_stress = wrap_add_i32(app_world_total_stress, f32_to_i32_sat(app_world_sheep_stress[i]));
        if (!app_world_sheep_settled[i]) update_dwell(i, goals);
        if (app_world_sheep_settled[i]) {
            app_world_delivered = app_world_delivered + 1;
        } else if (app_world_sheep_dwell_ticks[i] > 0 && app_world_sheep_dwell_goal[i] >= 0 &&
                   app_world_sheep_dwell_goal[i] < goals) {
            dwellers[dweller_count] = i;
            dweller_count = dweller_count + 1;
        }
        sum_x = app_world_sheep_x[i] + sum_x;
        sum_y = app_world_sheep_y[i] + sum_y;
    }

    for (int32_t g = 0; g < goals; ++g) update_goal_progress(g, dwellers, dweller_count);
    update_split(flock, sum_x, sum_y);

    app_world_accumulated_stress = add_stress_saturating(app_world_accumulated_stress, app_world_total_stress);
    app_world_settled_ticks =
        app_world_delivered == app_world_active_count ? wrap_add_i32(app_world_settled_ticks, 1) : 0;
    if (app_world_settled_ticks >= kCompletionTicks) complete_level();
    if (spacing == Spacing::every_pair) {
        record_observation_every_pair();
    } else if (spacing == Spacing::after_search) {
        record_observation_after_search(reach);
    } else {
        record_observation();
    }
}

}  // namespace

void commit_flock_step() {
    commit_flock(Spacing::searched);
}

void commit_flock_step_after_search() {
    commit_flock(Spacing::after_search);
}

void commit_flock_step_every_pair() {
    commit_flock(Spacing::every_pair);
}

void complete_level() {
    if (app_ui_screen != UiScreen::playing) return;
    const int32_t course = app_world_level_index;
    const int32_t ticks = app_world_tick;
    // A restored world may name no course; its row then sets no bar to beat.
    const bool known = course >= 0 && course < kCourseCount;
    const int32_t par = known ? app_levels_par_ticks[course] : 0;
    const int32_t calm = known ? app_levels_calm_budget[course] : 0;
    app_world_awarded_stars = course_stars(ticks, par, app_world_accumulated_stress, calm, app_world_split_ticks);

    if (course_result_hook != nullptr) course_result_hook(course, app_world_awarded_stars, ticks);
    app_ui_screen = UiScreen::results;
}

void set_course_result_hook(CourseResultHook hook) {
    course_result_hook = hook;
}
