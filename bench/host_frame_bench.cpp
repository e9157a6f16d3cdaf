// The per-frame input path: the display-metrics computation and one pump
// with the live host frame write on a real window (the dummy driver when
// SDL_VIDEODRIVER=dummy).
#include <benchmark/benchmark.h>

#include "gfx/device/display_metrics.h"
#include "gfx/gfx_init.h"
#include "host/event_pump.h"
#include "host/guest_api/host_frame_lanes.h"
#include "host/host_frame.h"

namespace {

void BM_ComputeDisplayMetrics(benchmark::State& state) {
    int32_t w = 1920;
    for (auto _ : state) {
        benchmark::DoNotOptimize(w);
        const DisplayMetrics m =
            gfx_compute_display_metrics(1600, 720, w, 1080, w * 2, 2160, GfxRectF{0.0f, 30.0f, 1920.0f, 1000.0f});
        benchmark::DoNotOptimize(m);
    }
}
BENCHMARK(BM_ComputeDisplayMetrics);

void BM_PumpAndFillHostFrame(benchmark::State& state) {
    if (!gfx_init(1280, 720, "bench")) {
        state.SkipWithError("no window");
        return;
    }
    static int32_t lanes_i32[host_lane::kI32Lanes];
    static float lanes_f32[host_lane::kF32Lanes];
    for (auto _ : state) {
        fill_host_frame(lanes_i32, lanes_f32);
        host_frame_end();
        benchmark::DoNotOptimize(lanes_i32[host_lane::kTickIndex]);
    }
    gfx_shutdown();
}
BENCHMARK(BM_PumpAndFillHostFrame);

}  // namespace
