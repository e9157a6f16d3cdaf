// The replay's checkpoint work: writing the state snapshot and hashing it,
// once every 256 ticks and at the final tick.
#include <benchmark/benchmark.h>

#include <vector>

#include "guest_runtime/snapshot.h"
#include "replay/sha256.h"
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

// The same checkpoint with each block function (0 portable, 1 the x86 SHA
// extensions, skipped where the processor lacks them).
bool select_engine(benchmark::State& state) {
    const auto engine = static_cast<Sha256Engine>(state.range(0));
    if (sha256_select_engine(engine)) return true;
    state.SkipWithError("this processor lacks the engine");
    return false;
}

void BM_CheckpointByEngine(benchmark::State& state) {
    const Sha256Engine chosen = sha256_engine();
    if (!select_engine(state)) return;
    std::vector<uint8_t> buffer(static_cast<size_t>(kavrin_replay_state_snapshot_size()));
    char digest[65];
    for (auto _ : state) {
        kavrin_replay_state_snapshot_write(buffer.data(), static_cast<int32_t>(buffer.size()));
        benchmark::DoNotOptimize(state_hash_of_snapshot(replay_state_descriptor(), buffer.data(), digest));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * 2474182));
    sha256_select_engine(chosen);
}
BENCHMARK(BM_CheckpointByEngine)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The block function alone over a megabyte.
void BM_Sha256ByEngine(benchmark::State& state) {
    const Sha256Engine chosen = sha256_engine();
    if (!select_engine(state)) return;
    std::vector<uint8_t> message(1 << 20);
    for (size_t i = 0; i < message.size(); ++i) message[i] = static_cast<uint8_t>(i * 131 + 7);
    char digest[kSha256TextBytes];
    for (auto _ : state) {
        Sha256 sha;
        sha256_init(&sha);
        sha256_update(&sha, message.data(), message.size());
        sha256_final_text(&sha, digest);
        benchmark::DoNotOptimize(digest);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * message.size()));
    sha256_select_engine(chosen);
}
BENCHMARK(BM_Sha256ByEngine)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

// ---- A ten-minute replay verified end to end ---------------------------------
// Recorded once by the test recorder (courses played one after another for
// 36,000 ticks, ten minutes at 60 Hz), then loaded, its initial state
// applied, and every frame run as the host runs it in a replay: recorded
// input, tick, verification at each checkpoint, render and submission,
// without the frame loop's sleeps.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "host/guest_api/entry_table.h"
#include "host/host_main.h"
#include "host/runtime.h"

namespace {

std::string record_ten_minutes() {
    const std::string dir = WOLDRUN_BINARY_DIR;
    const std::string script = dir + "/replays/bench_ten_minutes.script";
    const std::string out = dir + "/replays/bench_ten_minutes.json";
    if (FILE* f = fopen(out.c_str(), "rb")) {
        fclose(f);
        return out;
    }
    std::string text = "limit 36000\nwait 21\nmove 338 524\ndown\nwait 1\nup\nwait 1\nmove 304 118\ndown\nwait 1\nup\nwait 1\n";
    for (int course = 0; course < 12; ++course) text += "herd 6000\nwait 30\nkey 44\nwait 2\n";
    text += "wait 36000\n";
    system(("mkdir -p " + dir + "/replays").c_str());
    FILE* f = fopen(script.c_str(), "w");
    if (f == nullptr) return "";
    fputs(text.c_str(), f);
    fclose(f);
    const std::string cmd = dir + "/woldrun_replay_record " + dir + "/woldrun.replay-identity.json " + script + " " +
                            out + ".tmp > /dev/null && mv " + out + ".tmp " + out;
    return system(cmd.c_str()) == 0 ? out : "";
}

void BM_VerifyTenMinuteReplay(benchmark::State& state) {
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    configure_asset_root();  // the recorder's: the same sprites and fonts load
    char prefs[] = "/tmp/woldrun-bench-prefs-XXXXXX";  // never the player's own folder
    if (mkdtemp(prefs) != nullptr) setenv("XDG_DATA_HOME", prefs, 1);
    const std::string path = record_ten_minutes();
    FILE* f = path.empty() ? nullptr : fopen(path.c_str(), "rb");
    if (f == nullptr) {
        state.SkipWithError("could not record the replay");
        return;
    }
    std::string data;
    char buffer[1 << 16];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, f)) > 0) data.append(buffer, n);
    fclose(f);
    const EntryTable entries = guest_entry_table();
    uint64_t ticks = 0;
    for (auto _ : state) {
        RuntimeConfig config{};
        config.width = 1280;
        config.height = 720;
        config.title = "Woldrun";
        config.replay_data = reinterpret_cast<const uint8_t*>(data.data());
        config.replay_len = data.size();
        config.identity = replay_identity();
        config.state_descriptor = replay_state_descriptor();
        config.snapshot = snapshot_ops();
        if (mobile_runtime_init(&config, &entries) != HOST_CONTINUE) {
            state.SkipWithError("the replay did not load");
            return;
        }
        int32_t status = HOST_CONTINUE;
        while (status == HOST_CONTINUE) status = mobile_runtime_frame();
        const ReplayReceipt* r = mobile_runtime_replay_receipt();
        ticks = r->tick;
        const bool complete = r->status == 1 && r->completed;
        mobile_runtime_shutdown();
        if (!complete) {
            state.SkipWithError("the replay did not verify");
            return;
        }
    }
    state.counters["ticks"] = static_cast<double>(ticks);
    state.counters["per_tick"] =
        benchmark::Counter(static_cast<double>(ticks), benchmark::Counter::kIsIterationInvariantRate |
                                                           benchmark::Counter::kInvert);
}
BENCHMARK(BM_VerifyTenMinuteReplay)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

}  // namespace

// ---- The largest recordings the format admits -------------------------------
// A million ticks, five lane changes on every tick (about 200 MB of JSON),
// loaded and verified against a build of those five lanes: the parse, the
// strict checks, every input tick and every checkpoint. Peak resident memory
// is the process's, the file's text included.
#include <sys/resource.h>

#include <chrono>
#include <cstring>

#include "replay/json_budget.h"
#include "tests/replay/dense_replay.h"

namespace {

void BM_VerifyMillionTickDenseReplay(benchmark::State& state) {
    const std::string text = dense::replay(1000000);
    const ReplayIdentity& identity = dense::build().identity;
    double load_seconds = 0;
    for (auto _ : state) {
        ReplayContext c;
        replay_init(&c);
        const auto start = std::chrono::steady_clock::now();
        int32_t status = replay_load(&c, reinterpret_cast<const uint8_t*>(text.data()), text.size(), &identity,
                                     &tiny::build().descriptor);
        load_seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        const SnapshotOps ops = tiny::ops();
        if (status == 0) status = replay_apply_initial_state(&c, &ops);
        int32_t i32[8];
        float f32[4];
        for (uint64_t t = 1; status == 0; ++t) {
            status = replay_input_for_tick(&c, t, i32, 8, f32, 4);
            if (status == 0) status = replay_verify_tick(&c, t);
        }
        const bool complete = status == 1 && c.receipt.completed && c.receipt.tick == 1000000;
        if (!complete) state.SkipWithError(c.receipt.diagnostic);
        replay_destroy(&c);
        if (!complete) return;
    }
    struct rusage usage;
    getrusage(RUSAGE_SELF, &usage);
    const ReplayJsonParse parsed = replay_json_parse(text.data(), text.size());
    replay_json_release(parsed.arena);
    state.counters["file_MB"] = static_cast<double>(text.size()) / 1e6;
    state.counters["load_s"] = load_seconds;
    state.counters["parse_bytes_per_file_byte"] = static_cast<double>(parsed.held) / static_cast<double>(text.size());
    state.counters["peak_rss_MB"] = static_cast<double>(usage.ru_maxrss) / 1e3;
}
BENCHMARK(BM_VerifyMillionTickDenseReplay)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

}  // namespace
