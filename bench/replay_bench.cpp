// The replay's checkpoint work: writing the state snapshot and hashing it,
// once every 256 ticks and at the final tick.
#include <benchmark/benchmark.h>
#include <openssl/evp.h>

#include <chrono>
#include <cstring>
#include <vector>

#include "bench/alloc_counter.h"
#include "game/app/app.h"
#include "game/courses/course_start.h"
#include "game/courses/course_table.h"
#include "game/world/world_step.h"
#include "guest_runtime/snapshot.h"
#include "guest_runtime/state_globals.h"
#include "replay/identity.h"
#include "replay/sha256.h"
#include "replay/state_descriptor.h"
#include "replay/state_hash.h"
#include "replay/state_hash_stream.h"
#include "tests/world/herding_script.h"

namespace {

// Course 29 after 600 ticks of scripted play with barks: a state of real
// play, the same in every run.
void play_course_29() {
    state_globals_reset();
    app_install_hooks();
    init_course_table();
    start_level(29);
    HerdingScript script;
    script.bark_every = 400;
    for (int32_t t = 0; t < 600; ++t) {
        herding_input(script);
        world_step();
    }
}

// The state hash's stream for the build's descriptor, laid out once as a
// replay lays it out before its first tick.
StateHashStream& build_stream() {
    static StateHashStream stream = [] {
        StateHashStream s;
        state_hash_stream_build(&s, replay_state_descriptor());
        return s;
    }();
    return stream;
}

// OpenSSL's SHA-256 through its EVP interface, as `openssl speed -evp
// sha256` measures it: the reference the checkpoint is held to. It lives in
// the benchmarks alone; the game and host use their own engine.
struct OpenSslSha256 {
    EVP_MD* md = EVP_MD_fetch(nullptr, "SHA256", nullptr);
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    ~OpenSslSha256() {
        EVP_MD_CTX_free(ctx);
        EVP_MD_free(md);
    }
    bool ready() const { return md != nullptr && ctx != nullptr; }
    bool digest(const uint8_t* data, size_t length, uint8_t out[kSha256DigestBytes]) {
        unsigned int n = 0;
        return EVP_DigestInit_ex(ctx, md, nullptr) == 1 && EVP_DigestUpdate(ctx, data, length) == 1 &&
               EVP_DigestFinal_ex(ctx, out, &n) == 1 && n == kSha256DigestBytes;
    }
};

void engine_digest(const uint8_t* data, size_t length, uint8_t out[kSha256DigestBytes]) {
    Sha256 sha;
    sha256_init(&sha);
    sha256_update(&sha, data, length);
    sha256_final(&sha, out);
}

using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

void BM_SnapshotWrite(benchmark::State& state) {
    std::vector<uint8_t> buffer(static_cast<size_t>(kavrin_replay_state_snapshot_size()));
    for (auto _ : state) {
        benchmark::DoNotOptimize(kavrin_replay_state_snapshot_write(buffer.data(), static_cast<int32_t>(buffer.size())));
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * buffer.size()));
}
BENCHMARK(BM_SnapshotWrite);

// A replay's checkpoint: the state of real play written as a snapshot and
// hashed with the stream laid out beforehand. Each iteration also hashes
// as many bytes with this build's fastest engine and with OpenSSL, timed
// apart, so that the checkpoint stands beside both in the same run under
// the same load: vs_fastest is the checkpoint's rate over the faster of the
// two (1 would be SHA-256 alone, with the snapshot and the values free).
void BM_SnapshotWriteAndStateHash(benchmark::State& state) {
    play_course_29();
    StateHashStream& stream = build_stream();
    if (stream.bytes == nullptr) {
        state.SkipWithError("the stream could not be allocated");
        return;
    }
    OpenSslSha256 openssl;
    if (!openssl.ready()) {
        state.SkipWithError("OpenSSL has no SHA-256");
        return;
    }
    std::vector<uint8_t> buffer(static_cast<size_t>(kavrin_replay_state_snapshot_size()));
    char digest[kSha256TextBytes];
    kavrin_replay_state_snapshot_write(buffer.data(), static_cast<int32_t>(buffer.size()));
    state_hash_stream_digest(&stream, buffer.data(), digest);
    // The references hash the stream's own bytes, so all three digests agree.
    const std::vector<uint8_t> message(stream.bytes, stream.bytes + stream.length);
    uint8_t ours[kSha256DigestBytes], theirs[kSha256DigestBytes];
    char ours_text[kSha256TextBytes];
    engine_digest(message.data(), message.size(), ours);
    sha256_digest_text(ours, ours_text);
    if (!openssl.digest(message.data(), message.size(), theirs) || memcmp(ours, theirs, sizeof ours) != 0 ||
        strcmp(ours_text, digest) != 0) {
        state.SkipWithError("the digests of the stream differ");
        return;
    }
    double engine_s = 0.0;
    double openssl_s = 0.0;
    double checkpoint_s = 0.0;
    uint64_t allocs = 0;
    for (auto _ : state) {
        const uint64_t allocs_before = bench_alloc_count();
        const Clock::time_point start = Clock::now();
        kavrin_replay_state_snapshot_write(buffer.data(), static_cast<int32_t>(buffer.size()));
        benchmark::DoNotOptimize(state_hash_stream_digest(&stream, buffer.data(), digest));
        const double took = seconds_since(start);
        allocs += bench_alloc_count() - allocs_before;
        state.SetIterationTime(took);
        checkpoint_s += took;
        Clock::time_point t = Clock::now();
        engine_digest(message.data(), message.size(), ours);
        engine_s += seconds_since(t);
        t = Clock::now();
        openssl.digest(message.data(), message.size(), theirs);
        openssl_s += seconds_since(t);
        benchmark::DoNotOptimize(ours);
        benchmark::DoNotOptimize(theirs);
    }
    const double n = static_cast<double>(state.iterations());
    const double bytes = static_cast<double>(stream.length) * n;
    const double fastest_s = engine_s < openssl_s ? engine_s : openssl_s;
    state.SetBytesProcessed(static_cast<int64_t>(stream.length * state.iterations()));
    state.counters["hashed_bytes"] = static_cast<double>(stream.length);
    state.counters["engine_GBps"] = bytes / engine_s / 1e9;
    state.counters["openssl_GBps"] = bytes / openssl_s / 1e9;
    state.counters["checkpoint_GBps"] = bytes / checkpoint_s / 1e9;
    state.counters["vs_engine"] = engine_s / checkpoint_s;
    state.counters["vs_openssl"] = openssl_s / checkpoint_s;
    state.counters["vs_fastest"] = fastest_s / checkpoint_s;
    state.counters["allocs_per_checkpoint"] = static_cast<double>(allocs) / n;
}
BENCHMARK(BM_SnapshotWriteAndStateHash)->Unit(benchmark::kMillisecond)->UseManualTime();

// The state hash's stream laid out for the build's descriptor: what a
// replay pays once, before its first tick.
void BM_StateHashStreamBuild(benchmark::State& state) {
    for (auto _ : state) {
        StateHashStream stream;
        benchmark::DoNotOptimize(state_hash_stream_build(&stream, replay_state_descriptor()));
        state_hash_stream_release(&stream);
    }
}
BENCHMARK(BM_StateHashStreamBuild)->Unit(benchmark::kMillisecond);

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
    StateHashStream& stream = build_stream();
    std::vector<uint8_t> buffer(static_cast<size_t>(kavrin_replay_state_snapshot_size()));
    char digest[65];
    for (auto _ : state) {
        kavrin_replay_state_snapshot_write(buffer.data(), static_cast<int32_t>(buffer.size()));
        benchmark::DoNotOptimize(state_hash_stream_digest(&stream, buffer.data(), digest));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * stream.length));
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

// SHA-256 alone over as many bytes as a checkpoint hashes: 0 and 1 this
// build's engines, 2 OpenSSL's.
void BM_Sha256AtCheckpointBytes(benchmark::State& state) {
    const Sha256Engine chosen = sha256_engine();
    const bool openssl_row = state.range(0) == 2;
    if (!openssl_row && !select_engine(state)) return;
    const StateHashStream& stream = build_stream();
    const std::vector<uint8_t> message(stream.bytes, stream.bytes + stream.length);
    OpenSslSha256 openssl;
    uint8_t digest[kSha256DigestBytes];
    for (auto _ : state) {
        if (openssl_row) {
            openssl.digest(message.data(), message.size(), digest);
        } else {
            engine_digest(message.data(), message.size(), digest);
        }
        benchmark::DoNotOptimize(digest);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * message.size()));
    sha256_select_engine(chosen);
}
BENCHMARK(BM_Sha256AtCheckpointBytes)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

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
#include "replay/snapshot_ops.h"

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
        config.snapshot = snapshot_ops(&entries, nullptr);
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

#include "replay/initial_state.h"
#include "replay/input_feed.h"
#include "replay/json_budget.h"
#include "replay/replay_reader.h"
#include "replay/verify.h"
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
