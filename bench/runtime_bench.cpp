// Overhead of the host's frame path and of name lookups in the registry.
#include <benchmark/benchmark.h>

#include "guest_runtime/frame_decode.h"
#include "guest_runtime/state_globals.h"
#include "host/guest_api/entry_table.h"
#include "host/registry.h"
#include "host/runtime.h"

namespace {

// One frame of the runtime without the loop's sleep: pump, host frame,
// host requests, tick, render and submission.
void BM_IdleFrame(benchmark::State& state) {
    state_globals_reset();
    const EntryTable entries = guest_entry_table();
    RuntimeConfig config{};
    config.width = 1280;
    config.height = 720;
    config.title = "Woldrun";
    if (mobile_runtime_init(&config, &entries) != HOST_CONTINUE) {
        state.SkipWithError("runtime did not start");
        return;
    }
    for (auto _ : state) benchmark::DoNotOptimize(mobile_runtime_frame());
    mobile_runtime_shutdown();
}
BENCHMARK(BM_IdleFrame);

// Lookups after the game bound its whole inventory: the host-request
// scalars are read four times per frame.
void BM_RegistryLookups(benchmark::State& state) {
    registry_reset();
    guest_entry_table().bind();
    const NameKey seq = name_key("host_req_seq");
    const NameKey last = name_key("text.max_length");
    const NameKey sheep = name_key("app.world.sheep");
    const NameKey x = name_key("x");
    for (auto _ : state) {
        benchmark::DoNotOptimize(registry_i32(seq));
        benchmark::DoNotOptimize(registry_i32(last));
        benchmark::DoNotOptimize(registry_f32_at(sheep, x, 17));
        benchmark::DoNotOptimize(registry_length(sheep, REGISTRY_MAX_LENGTH));
    }
    registry_reset();
}
BENCHMARK(BM_RegistryLookups);

// The tick's first step: the host frame decoded into runtime_frame, some
// 600 registry writes by name (512 of them the key lanes).
void BM_DecodeRuntimeFrame(benchmark::State& state) {
    registry_reset();
    state_globals_reset();
    guest_entry_table().bind();
    const NameKey record = name_key("runtime_frame");
    for (auto _ : state) {
        decode_runtime_frame(record, -1, 0);
        benchmark::ClobberMemory();
    }
    registry_reset();
}
BENCHMARK(BM_DecodeRuntimeFrame);

}  // namespace
