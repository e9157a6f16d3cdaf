// The neighbour search on its own: course 29's scripted stretch (and every
// course's, and open fields of 50 to 500 sheep) played once and its
// positions and settled flags kept tick by tick, then the search run over
// them in turn, each tick's inputs copied in untimed. Rows: the search the
// step uses, the bucketed search alone, and every pair.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <vector>

#include "game/app/app.h"
#include "game/courses/course_start.h"
#include "game/courses/course_table.h"
#include "game/world/neighbor_candidates.h"
#include "game/world/neighbors.h"
#include "game/world/world_step.h"
#include "guest_runtime/state_globals.h"
#include "tests/world/herding_script.h"

namespace {

// On a shared machine the least of the repetitions is the steadier figure.
double least(const std::vector<double>& v) {
    return v.empty() ? 0.0 : *std::min_element(v.begin(), v.end());
}

struct TickInputs {
    float x[kSheepCapacity];
    float y[kSheepCapacity];
    bool settled[kSheepCapacity];
};

struct Recording {
    std::vector<TickInputs> ticks;
};

void take(TickInputs& t) {
    std::memcpy(t.x, app_world_sheep_x, sizeof(t.x));
    std::memcpy(t.y, app_world_sheep_y, sizeof(t.y));
    std::memcpy(t.settled, app_world_sheep_settled, sizeof(t.settled));
}

void put(const TickInputs& t) {
    std::memcpy(app_world_sheep_x, t.x, sizeof(t.x));
    std::memcpy(app_world_sheep_y, t.y, sizeof(t.y));
    std::memcpy(app_world_sheep_settled, t.settled, sizeof(t.settled));
}

// Plays the lead-in, then records `ticks` ticks' committed positions; the
// world is left at the stretch's start for the search to run on.
void record(Recording& r, int32_t course, int32_t sheep, int32_t bark_every, int32_t lead_in, int32_t ticks) {
    state_globals_reset();
    app_install_hooks();
    init_course_table();
    if (sheep > 0) {
        start_open_field(sheep);
    } else {
        start_level(course);
    }
    HerdingScript script;
    script.bark_every = bark_every;
    for (int32_t t = 0; t < lead_in && app_ui_screen == UiScreen::playing; ++t) {
        herding_input(script);
        world_step();
    }
    r.ticks.clear();
    for (int32_t t = 0; t < ticks && app_ui_screen == UiScreen::playing; ++t) {
        r.ticks.emplace_back();
        take(r.ticks.back());
        herding_input(script);
        world_step();
    }
    put(r.ticks.front());
    build_neighbor_lists_every_pair();
}

using Search = void (*)();

void run(benchmark::State& state, int32_t course, int32_t sheep, int32_t bark_every, int32_t lead_in, Search search) {
    using Clock = std::chrono::steady_clock;
    Recording r;
    record(r, course, sheep, bark_every, lead_in, 600);
    if (r.ticks.empty()) {
        state.SkipWithError("nothing to play");
        return;
    }
    size_t at = 0;
    double fresh = 0.0;
    double epochs = 0.0;
    double retaken = 0.0;
    double candidates = 0.0;
    for (auto _ : state) {
        put(r.ticks[at]);
        const auto t0 = Clock::now();
        search();
        const auto t1 = Clock::now();
        state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
        at = at + 1 == r.ticks.size() ? 0 : at + 1;
        const NeighborCandidateStats stats = neighbor_candidates_last_stats();
        fresh += stats.fresh ? 1.0 : 0.0;
        epochs += static_cast<double>(stats.epochs);
        retaken += static_cast<double>(stats.retaken);
        candidates += static_cast<double>(stats.candidates);
    }
    const double ticks = static_cast<double>(state.iterations());
    state.counters["sheep"] = static_cast<double>(app_world_active_count);
    // Of the kept candidates, when the search uses them: ticks that took
    // all afresh, ticks that began an epoch, sheep that took theirs again
    // per tick, and candidates a sheep.
    if (search == build_neighbor_lists) {
        state.counters["fresh"] = ticks > 0 ? fresh / ticks : 0.0;
        state.counters["epochs"] = ticks > 0 ? epochs / ticks : 0.0;
        state.counters["retaken"] = ticks > 0 ? retaken / ticks : 0.0;
        state.counters["candidates"] =
            ticks > 0 && app_world_active_count > 0 ? candidates / ticks / app_world_active_count : 0.0;
    }
}

void BM_NeighborListsCourse29(benchmark::State& state) {
    run(state, 29, 0, 400, 600, build_neighbor_lists);
}
BENCHMARK(BM_NeighborListsCourse29)->Unit(benchmark::kMicrosecond)->Iterations(3000)->UseManualTime()->ComputeStatistics("min", least);

void BM_NeighborListsCourse29Bucketed(benchmark::State& state) {
    run(state, 29, 0, 400, 600, build_neighbor_lists_bucketed);
}
BENCHMARK(BM_NeighborListsCourse29Bucketed)->Unit(benchmark::kMicrosecond)->Iterations(3000)->UseManualTime()->ComputeStatistics("min", least);

void BM_NeighborListsCourse29EveryPair(benchmark::State& state) {
    run(state, 29, 0, 400, 600, build_neighbor_lists_every_pair);
}
BENCHMARK(BM_NeighborListsCourse29EveryPair)->Unit(benchmark::kMicrosecond)->Iterations(600)->UseManualTime()->ComputeStatistics("min", least);

// Every course over course 29's stretch, the search the step uses and the
// bucketed one alone.
template <Search S>
void course_row(benchmark::State& state) {
    run(state, static_cast<int32_t>(state.range(0)), 0, 400, 600, S);
}

const bool kCourseRowsRegistered = [] {
    for (int32_t course = 0; course < kCourseCount; ++course) {
        benchmark::RegisterBenchmark("BM_NeighborListsCourse", course_row<build_neighbor_lists>)
            ->Arg(course)->Unit(benchmark::kMicrosecond)->Iterations(1200)->UseManualTime()
            ->ComputeStatistics("min", least);
        benchmark::RegisterBenchmark("BM_NeighborListsCourseBucketed", course_row<build_neighbor_lists_bucketed>)
            ->Arg(course)->Unit(benchmark::kMicrosecond)->Iterations(1200)->UseManualTime()
            ->ComputeStatistics("min", least);
    }
    return true;
}();

void BM_NeighborListsFlock(benchmark::State& state) {
    run(state, 29, static_cast<int32_t>(state.range(0)), 0, 300, build_neighbor_lists);
}

void BM_NeighborListsFlockEveryPair(benchmark::State& state) {
    run(state, 29, static_cast<int32_t>(state.range(0)), 0, 300, build_neighbor_lists_every_pair);
}
BENCHMARK(BM_NeighborListsFlockEveryPair)->Arg(12)->Arg(16)->Arg(25)->Unit(benchmark::kMicrosecond)->Iterations(3000)
    ->UseManualTime()->ComputeStatistics("min", least);
BENCHMARK(BM_NeighborListsFlock)->Arg(12)->Arg(16)->Arg(25)->Arg(50)->Arg(200)->Arg(500)->Unit(benchmark::kMicrosecond)->Iterations(3000)
    ->UseManualTime()->ComputeStatistics("min", least);

}  // namespace
