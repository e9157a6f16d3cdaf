// One world tick under scripted play: every course mid-play, the largest one
// on its own row, a flock at the full 500-sheep capacity in one open field,
// and flocks of 12 to 500 in the same field, for what a tick costs beside
// what it costs per sheep.
//
// Every row has a twin named ...Naive that plays the same stretch with
// world_step_every_pair, the tick that tests every pair of sheep wherever
// world_step narrows them with buckets (it gives the same bits). The twin
// runs right after its row, so the ratio of the two is measured under the
// same load: scripts/world_step_ratios.py prints it from the JSON output,
// from the least of the repetitions. The BM_WorldStepBeside rows take the
// two ticks in turn on every tick of the stretch, from the same state, and
// report their ratio as a counter: the steadiest figure on a busy machine,
// as a change of load falls on both alike.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <vector>

#include "game/courses/course_table.h"
#include "game/courses/course_start.h"
#include "game/app/app.h"
#include "game/world/world_step.h"
#include "guest_runtime/state_globals.h"
#include "tests/world/herding_script.h"

namespace {

using Tick = void (*)();

void play(HerdingScript& script, int32_t ticks, Tick tick) {
    for (int32_t t = 0; t < ticks && app_ui_screen == UiScreen::playing; ++t) {
        herding_input(script);
        tick();
    }
}

// A course and the scripted play that leads into the measured stretch.
struct Stretch {
    int32_t course = 29;   // or the open field below, when sheep > 0
    int32_t sheep = 0;
    int32_t bark_every = 0;
    int32_t lead_in = 600;
};

void start_stretch(const Stretch& stretch, HerdingScript& script, Tick tick) {
    state_globals_reset();
    app_install_hooks();
    init_course_table();
    if (stretch.sheep > 0) {
        start_open_field(stretch.sheep);
    } else {
        start_level(stretch.course);
    }
    script = HerdingScript{};
    script.bark_every = stretch.bark_every;
    play(script, stretch.lead_in, tick);
}

// The ticks after the lead-in. A small course may be completed by the
// script before the stretch ends: it is then started again and led in anew
// with the clock stopped, so that every timed tick is a tick of play.
void step_loop(benchmark::State& state, const Stretch& stretch, Tick tick) {
    HerdingScript script;
    start_stretch(stretch, script, tick);
    int32_t restarts = 0;
    for (auto _ : state) {
        if (app_ui_screen != UiScreen::playing) {
            state.PauseTiming();
            start_stretch(stretch, script, tick);
            restarts = restarts + 1;
            state.ResumeTiming();
            if (app_ui_screen != UiScreen::playing) {
                state.SkipWithError("the course ends during its lead-in");
                break;
            }
        }
        herding_input(script);
        tick();
    }
    state.counters["sheep"] = static_cast<double>(app_world_active_count);
    state.counters["restarts"] = static_cast<double>(restarts);
}

// The game state a tick can change (the app record and the progress
// records, not the command buffers or the host frame), copied out and back
// so that both ticks start from the same one.
struct StateRegion {
    void* at;
    size_t size;
};

const std::vector<StateRegion>& tick_state() {
    static const std::vector<StateRegion> regions = [] {
        std::vector<StateRegion> r;
        const auto keep = [](const char* path) {
            return std::strncmp(path, "app.", 4) == 0 || std::strncmp(path, "progress", 8) == 0;
        };
#define KV_SCALAR(type, ident, path, exp, init, snap) \
    if (keep(path)) r.push_back(StateRegion{&ident, sizeof(ident)});
#define KV_ARRAY(type, ident, path, field, exp, cap, snap) \
    if (keep(path)) r.push_back(StateRegion{ident, sizeof(ident)});
#include "guest_runtime/state_inventory.def"
        return r;
    }();
    return regions;
}

template <bool Out>
void copy_state(std::vector<unsigned char>& bytes) {
    size_t at = 0;
    for (const StateRegion& region : tick_state()) {
        if (bytes.size() < at + region.size) bytes.resize(at + region.size);
        if constexpr (Out) {
            std::memcpy(bytes.data() + at, region.at, region.size);
        } else {
            std::memcpy(region.at, bytes.data() + at, region.size);
        }
        at += region.size;
    }
}

// Each tick of the stretch twice from the same state: world_step, timed as
// the row's time, then world_step_every_pair, whose world goes on.
void beside_loop(benchmark::State& state, const Stretch& stretch) {
    using Clock = std::chrono::steady_clock;
    HerdingScript script;
    start_stretch(stretch, script, world_step);
    std::vector<unsigned char> before;
    double fast = 0.0;
    double naive = 0.0;
    for (auto _ : state) {
        if (app_ui_screen != UiScreen::playing) start_stretch(stretch, script, world_step);
        herding_input(script);
        copy_state<true>(before);
        const auto t0 = Clock::now();
        world_step();
        const auto t1 = Clock::now();
        copy_state<false>(before);
        const auto t2 = Clock::now();
        world_step_every_pair();
        const auto t3 = Clock::now();
        const double f = std::chrono::duration<double>(t1 - t0).count();
        fast += f;
        naive += std::chrono::duration<double>(t3 - t2).count();
        state.SetIterationTime(f);
    }
    const double ticks = static_cast<double>(state.iterations());
    state.counters["naive_us"] = ticks > 0 ? 1e6 * naive / ticks : 0.0;
    state.counters["ratio"] = naive > 0 ? fast / naive : 0.0;
    state.counters["sheep"] = static_cast<double>(app_world_active_count);
}

// The least of the repetitions beside their median: on a shared machine the
// least is the steadier figure, and the one the ratios are taken from.
double least(const std::vector<double>& v) {
    return v.empty() ? 0.0 : *std::min_element(v.begin(), v.end());
}

// Course 29 (200 sheep), the 600 ticks after the first 600 of scripted play
// with barks: a fixed stretch of play, so that runs compare.
constexpr Stretch kCourse29{29, 0, 400, 600};

void BM_WorldStepCourse29(benchmark::State& state) {
    step_loop(state, kCourse29, world_step);
}
BENCHMARK(BM_WorldStepCourse29)->Unit(benchmark::kMicrosecond)->Iterations(600)->ComputeStatistics("min", least);

void BM_WorldStepCourse29Naive(benchmark::State& state) {
    step_loop(state, kCourse29, world_step_every_pair);
}
BENCHMARK(BM_WorldStepCourse29Naive)->Unit(benchmark::kMicrosecond)->Iterations(600)->ComputeStatistics("min", least);

// 500 sheep in one field, the 300 ticks after the first 300 of being driven.
void BM_WorldStep500Sheep(benchmark::State& state) {
    step_loop(state, Stretch{29, 500, 0, 300}, world_step);
}
BENCHMARK(BM_WorldStep500Sheep)->Unit(benchmark::kMicrosecond)->Iterations(300);

template <Tick T>
void course_row(benchmark::State& state) {
    step_loop(state, Stretch{static_cast<int32_t>(state.range(0)), 0, kCourse29.bark_every, kCourse29.lead_in}, T);
}

// The largest field (2600 by 1400) with a flock of the given size, the 300
// ticks after the first 300 of being driven.
template <Tick T>
void flock_row(benchmark::State& state) {
    step_loop(state, Stretch{29, static_cast<int32_t>(state.range(0)), 0, 300}, T);
}

void course_beside(benchmark::State& state) {
    beside_loop(state, Stretch{static_cast<int32_t>(state.range(0)), 0, kCourse29.bark_every, kCourse29.lead_in});
}

void flock_beside(benchmark::State& state) {
    beside_loop(state, Stretch{29, static_cast<int32_t>(state.range(0)), 0, 300});
}

// Each course over course 29's stretch, and each flock size, with its naive
// twin beside it.
const bool kRowsRegistered = [] {
    for (int32_t course = 0; course < kCourseCount; ++course) {
        benchmark::RegisterBenchmark("BM_WorldStepCourse", course_row<world_step>)
            ->Arg(course)->Unit(benchmark::kMicrosecond)->Iterations(kCourse29.lead_in)->ComputeStatistics("min", least);
        benchmark::RegisterBenchmark("BM_WorldStepCourseNaive", course_row<world_step_every_pair>)
            ->Arg(course)->Unit(benchmark::kMicrosecond)->Iterations(kCourse29.lead_in)->ComputeStatistics("min", least);
    }
    for (const int32_t sheep : {12, 16, 20, 25, 50, 100, 200, 300, 500}) {
        benchmark::RegisterBenchmark("BM_WorldStepFlock", flock_row<world_step>)
            ->Arg(sheep)->Unit(benchmark::kMicrosecond)->Iterations(300)->ComputeStatistics("min", least);
        benchmark::RegisterBenchmark("BM_WorldStepFlockNaive", flock_row<world_step_every_pair>)
            ->Arg(sheep)->Unit(benchmark::kMicrosecond)->Iterations(300)->ComputeStatistics("min", least);
    }
    for (int32_t course = 0; course < kCourseCount; ++course) {
        benchmark::RegisterBenchmark("BM_WorldStepBesideCourse", course_beside)
            ->Arg(course)->Unit(benchmark::kMicrosecond)->Iterations(kCourse29.lead_in)->UseManualTime()
            ->ComputeStatistics("min", least);
    }
    for (const int32_t sheep : {12, 16, 20, 25, 50, 100, 200, 300, 500}) {
        benchmark::RegisterBenchmark("BM_WorldStepBesideFlock", flock_beside)
            ->Arg(sheep)->Unit(benchmark::kMicrosecond)->Iterations(300)->UseManualTime()
            ->ComputeStatistics("min", least);
    }
    return true;
}();

}  // namespace
