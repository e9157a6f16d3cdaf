// Cost of starting each course: the world reset, the layout build, the
// spawn, the goal requirements and the first camera placement.
#include <benchmark/benchmark.h>

#include "game/courses/course_table.h"
#include "game/courses/course_start.h"
#include "game/world/world_model.h"
#include "guest_runtime/state_globals.h"

namespace {

void BM_StartLevel(benchmark::State& state) {
    state_globals_reset();
    init_course_table();
    const int32_t course = static_cast<int32_t>(state.range(0));
    for (auto _ : state) {
        start_level(course);
        benchmark::DoNotOptimize(app_world_active_count);
        benchmark::ClobberMemory();
    }
    state.counters["sheep"] = app_world_active_count;
}
BENCHMARK(BM_StartLevel)->DenseRange(0, kCourseCount - 1);

}  // namespace
