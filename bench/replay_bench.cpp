// The replay's checkpoint work: writing the state snapshot and hashing it,
// once every 256 ticks and at the final tick.
#include <benchmark/benchmark.h>

#include <vector>

#include "guest_runtime/snapshot.h"
#include "replay/state_descriptor.h"
#include "replay/state_hash.h"

namespace {

void BM_SnapshotWrite(benchmark::State& state) {
    std::vector<uint8_t> buffer(static_cast<size_t>(kavrin_replay_state_snapshot_size()));
    for (auto _ : state) {
        benchmark::DoNotOptimize(kavrin_replay_state_snapshot_write(buffer.data(), static_cast<int32_t>(buffer.size())));
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * buffer.size()));
}
BENCHMARK(BM_SnapshotWrite);

void BM_SnapshotWriteAndStateHash(benchmark::State& state) {
    std::vector<uint8_t> buffer(static_cast<size_t>(kavrin_replay_state_snapshot_size()));
    char digest[65];
    for (auto _ : state) {
        kavrin_replay_state_snapshot_write(buffer.data(), static_cast<int32_t>(buffer.size()));
        benchmark::DoNotOptimize(state_hash_of_snapshot(replay_state_descriptor(), buffer.data(), digest));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * 2474182));  // bytes fed per hash
}
BENCHMARK(BM_SnapshotWriteAndStateHash)->Unit(benchmark::kMillisecond);

}  // namespace
