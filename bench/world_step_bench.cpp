// One world tick under scripted play: the largest course mid-play, a flock
// at the full 500-sheep capacity in one open field, and flocks of 25 to 500
// in the same field, for what a tick costs beside what it costs per sheep.
#include <benchmark/benchmark.h>

#include "game/courses/course_table.h"
#include "game/courses/course_start.h"
#include "game/world/world_step.h"
#include "guest_runtime/state_globals.h"
#include "tests/world/herding_script.h"

namespace {

void play(HerdingScript& script, int32_t ticks) {
    for (int32_t t = 0; t < ticks; ++t) {
        herding_input(script);
        world_step();
    }
}

void step_loop(benchmark::State& state, HerdingScript& script) {
    for (auto _ : state) {
        herding_input(script);
        world_step();
    }
    if (app_ui_screen != UiScreen::playing) state.SkipWithError("the course ended during the run");
    state.counters["sheep"] = static_cast<double>(app_world_active_count);
}

// Course 29 (200 sheep), the 600 ticks after the first 600 of scripted play
// with barks: a fixed stretch of play, so that runs compare.
void BM_WorldStepCourse29(benchmark::State& state) {
    state_globals_reset();
    init_course_table();
    start_level(29);
    HerdingScript script;
    script.bark_every = 400;
    play(script, 600);
    step_loop(state, script);
}
BENCHMARK(BM_WorldStepCourse29)->Unit(benchmark::kMicrosecond)->Iterations(600);

// 500 sheep in one field, the 300 ticks after the first 300 of being driven.
void BM_WorldStep500Sheep(benchmark::State& state) {
    state_globals_reset();
    init_course_table();
    start_open_field(500);
    HerdingScript script;
    play(script, 300);
    step_loop(state, script);
}
BENCHMARK(BM_WorldStep500Sheep)->Unit(benchmark::kMicrosecond)->Iterations(300);

// The largest field (2600 by 1400) with a flock of the given size, the 300
// ticks after the first 300 of being driven.
void BM_WorldStepFlock(benchmark::State& state) {
    state_globals_reset();
    init_course_table();
    start_open_field(static_cast<int32_t>(state.range(0)));
    HerdingScript script;
    play(script, 300);
    step_loop(state, script);
}
BENCHMARK(BM_WorldStepFlock)
    ->Arg(25)->Arg(50)->Arg(100)->Arg(200)->Arg(500)
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(300);

}  // namespace
