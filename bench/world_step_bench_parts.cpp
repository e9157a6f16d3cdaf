// Course 29's tick taken apart: the same steps as world_step, in its order,
// each timed on its own, so that a change to one part is seen in that part's
// figure rather than lost in the whole tick's noise. The row's time is the
// whole tick; the counters give each part's mean in microseconds
// (commit_us is the whole commit step with its sample, observation_us the
// sample alone, recorded again as a commit without the tick's neighbour
// search records it).
#include <benchmark/benchmark.h>

#include <chrono>

#include "game/app/app.h"
#include "game/courses/course_start.h"
#include "game/courses/course_table.h"
#include "game/world/camera.h"
#include "game/world/carts.h"
#include "game/world/dog.h"
#include "game/world/flock_intents.h"
#include "game/world/goals.h"
#include "game/world/latches.h"
#include "game/world/neighbors.h"
#include "game/world/observations.h"
#include "game/world/separation.h"
#include "game/world/sheep_constraints.h"
#include "game/world/world_step.h"
#include "guest_runtime/maths.h"
#include "guest_runtime/state_globals.h"
#include "tests/world/herding_script.h"

namespace {

using Clock = std::chrono::steady_clock;

double seconds(Clock::time_point a, Clock::time_point b) {
    return std::chrono::duration<double>(b - a).count();
}

void count_down(int32_t& ticks) {
    if (ticks > 0) ticks = ticks - 1;
}

void start_course29(HerdingScript& script) {
    state_globals_reset();
    app_install_hooks();
    init_course_table();
    start_level(29);
    script = HerdingScript{};
    script.bark_every = 400;
    for (int32_t t = 0; t < 600 && app_ui_screen == UiScreen::playing; ++t) {
        herding_input(script);
        world_step();
    }
}

enum Part { kNeighbors, kIntents, kSeparation, kCommit, kObservation, kRest, kParts };

// One tick as world_step takes it, with the sample recorded a second time
// from the same state (its ring slot and counts put back) to time it alone.
void timed_tick(double (&spent)[kParts]) {
    app_world_tick = wrap_add_i32(app_world_tick, 1);
    const Clock::time_point t0 = Clock::now();
    update_latches();
    update_carts();
    resolve_dog_collisions();
    steer_dog();
    const Clock::time_point t1 = Clock::now();
    build_neighbor_lists();
    const Clock::time_point t2 = Clock::now();
    ConstraintMap constraints;
    constraint_map_build(constraints);
    compute_sheep_intents(constraints);
    const Clock::time_point t3 = Clock::now();
    separate_intents(constraints);
    const Clock::time_point t4 = Clock::now();
    commit_flock_step_after_search();
    const Clock::time_point t5 = Clock::now();
    const int32_t head = app_world_observation_history_head;
    const int32_t count = app_world_observation_history_count;
    app_world_observation_history_head = head == 0 ? kObservationHistoryCapacity - 1 : head - 1;
    app_world_observation_history_count = count;
    const Clock::time_point t6 = Clock::now();
    record_observation();
    const Clock::time_point t7 = Clock::now();
    app_world_observation_history_head = head;
    app_world_observation_history_count = count;
    update_camera();
    count_down(app_world_dog_bark_ticks);
    count_down(app_world_dog_bark_cooldown);
    count_down(app_ui_toast);
    const Clock::time_point t8 = Clock::now();
    spent[kRest] += seconds(t0, t1) + seconds(t7, t8);
    spent[kNeighbors] += seconds(t1, t2);
    spent[kIntents] += seconds(t2, t3);
    spent[kSeparation] += seconds(t3, t4);
    spent[kObservation] += seconds(t6, t7);
    spent[kCommit] += seconds(t4, t5);
    benchmark::DoNotOptimize(app_world_observations_min_spacing);
}

void BM_WorldPartsCourse29(benchmark::State& state) {
    HerdingScript script;
    start_course29(script);
    double spent[kParts] = {};
    for (auto _ : state) {
        if (app_ui_screen != UiScreen::playing) start_course29(script);
        herding_input(script);
        const Clock::time_point a = Clock::now();
        timed_tick(spent);
        state.SetIterationTime(seconds(a, Clock::now()));
    }
    const double ticks = static_cast<double>(state.iterations());
    const auto mean_us = [&](Part p) { return ticks > 0 ? 1e6 * spent[p] / ticks : 0.0; };
    state.counters["neighbors_us"] = mean_us(kNeighbors);
    state.counters["intents_us"] = mean_us(kIntents);
    state.counters["separation_us"] = mean_us(kSeparation);
    state.counters["commit_us"] = mean_us(kCommit);
    state.counters["observation_us"] = mean_us(kObservation);
    state.counters["rest_us"] = mean_us(kRest);
}
BENCHMARK(BM_WorldPartsCourse29)->Unit(benchmark::kMicrosecond)->Iterations(600)->UseManualTime();

// One part of the tick on its own, from the state of each tick of the
// stretch, once: run again from the same state it would find the branches
// it takes already learnt.
template <void (*Part)()>
void part_loop(benchmark::State& state) {
    HerdingScript script;
    start_course29(script);
    for (auto _ : state) {
        if (app_ui_screen != UiScreen::playing) start_course29(script);
        herding_input(script);
        world_step();
        const Clock::time_point a = Clock::now();
        Part();
        state.SetIterationTime(seconds(a, Clock::now()));
    }
}

void intents_on_lanes() {
    ConstraintMap constraints;
    constraint_map_build(constraints);
    compute_sheep_intents(constraints);
}

void intents_one_by_one() {
    ConstraintMap constraints;
    constraint_map_build(constraints);
    compute_sheep_intents_one_by_one(constraints);
}

// The sample recorded again into the slot it was first recorded in.
void observation_again() {
    const int32_t head = app_world_observation_history_head;
    const int32_t count = app_world_observation_history_count;
    app_world_observation_history_head = head == 0 ? kObservationHistoryCapacity - 1 : head - 1;
    record_observation();
    app_world_observation_history_head = head;
    app_world_observation_history_count = count;
}

// The intents as the tick forms them and as the plain one-sheep-at-a-time
// reference does (the same bits).
BENCHMARK(part_loop<intents_on_lanes>)->Name("BM_WorldIntentsCourse29")->Unit(benchmark::kMicrosecond)
    ->Iterations(600)->UseManualTime();
BENCHMARK(part_loop<intents_one_by_one>)->Name("BM_WorldIntentsOneByOneCourse29")->Unit(benchmark::kMicrosecond)
    ->Iterations(600)->UseManualTime();
BENCHMARK(part_loop<observation_again>)->Name("BM_WorldObservationCourse29")->Unit(benchmark::kMicrosecond)
    ->Iterations(600)->UseManualTime();

}  // namespace
