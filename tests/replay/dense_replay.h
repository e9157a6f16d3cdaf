// Replays as dense as a recording gets: every tick changes five observed
// lanes (the clock, the tick and a pointer moving along x), one segment per
// tick, against a build of those five lanes over the tiny build's 12-byte
// state. At 1,000,000 ticks the file is about 200 MB, within the format's
// every limit, for the tests and the benchmark of the largest admitted
// files; nothing of it is committed.
#pragma once

#include <cstdio>
#include <cstring>
#include <string>

#include "tests/replay/tiny_replay.h"

namespace dense {

struct Build {
    // Lanes of the tiny build's host frame (8 i32 and 4 f32 lanes).
    ObservedSlot i32[3] = {{0, 0, "time_ms", "i32"}, {1, 4, "tick_index", "i32"}, {2, 7, "time_us", "i32"}};
    ObservedSlot f32[2] = {{0, 0, "pointers[0].x_logical", "pointer"}, {1, 2, "pointers[0].x_normalized", "pointer"}};
    char usage[65] = {};
    ReplayIdentity identity{};
};

inline const Build& build() {
    static Build b;
    static bool ready = false;
    if (!ready) {
        input_usage_hash_of_slots(b.i32, 3, b.f32, 2, b.usage);
        b.identity = tiny::build().identity;
        b.identity.input_usage_sha256 = b.usage;
        b.identity.observed_i32 = b.i32;
        b.identity.observed_i32_count = 3;
        b.identity.observed_f32 = b.f32;
        b.identity.observed_f32_count = 2;
        ready = true;
    }
    return b;
}

inline uint32_t bits_of(float f) {
    uint32_t u;
    memcpy(&u, &f, 4);
    return u;
}

// The replay of ticks ticks (1 to 1,000,000) over the all-zero tiny state,
// which it sets; lanes start at zero and all five change on every tick, as
// the recorder writes a pointer that moves every tick.
inline std::string replay(int ticks) {
    memset(tiny::g_state, 0, sizeof tiny::g_state);
    const Build& b = build();
    const std::string digest = tiny::state_digest();
    std::string s;
    s.reserve(static_cast<size_t>(ticks) * 204 + 4096);
    s += tiny::identity_head(b.identity);
    s += tiny::observed_member("observed_i32", b.i32, 3) + "," + tiny::observed_member("observed_f32", b.f32, 2);
    s += "},\"producer\":{\"target\":\"dense\",\"runtime_sha256\":\"" + std::string(64, '0') + "\"}},\n";
    s += "\"initial_state\":{\"values\":[],\"state_sha256\":\"" + digest + "\"},\n";
    s += "\"initial_input\":{\"i32_values\":[0,0,0],\"f32_bits\":[0,0]},\n";
    s += "\"total_ticks\":" + std::to_string(ticks) + ",\n\"segments\":[";
    char segment[256];
    for (int t = 1; t <= ticks; ++t) {
        const float x = static_cast<float>(t % 1000) + 0.5f;
        const int n = snprintf(segment, sizeof segment,
                               "%s\n{\"tick_gap\":0,\"run_ticks\":1,\"i32_changes\":[{\"slot\":0,\"value\":%d},"
                               "{\"slot\":1,\"value\":%d},{\"slot\":2,\"value\":%d}],\"f32_changes\":[{\"slot\":0,"
                               "\"bits\":%u},{\"slot\":1,\"bits\":%u}]}",
                               t > 1 ? "," : "", static_cast<int32_t>(int64_t{t} * 1000 / 60), t,
                               static_cast<int32_t>(static_cast<uint32_t>(int64_t{t} * 1000000 / 60)), bits_of(x),
                               bits_of(x / 1600.0f));
        s.append(segment, static_cast<size_t>(n));
    }
    s += tiny::checkpoints_tail(ticks, digest);  // in place: the text is held once
    return s;
}

}  // namespace dense
