// A tiny build for the replay reader's tests and fuzz target: two observed
// i32 lanes, one observed f32 lane, a 12-byte state of two descriptor
// entries kept in a plain buffer, and a writer of replay files for it. Small
// files reach every check of the reader.
#pragma once

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "replay/identity.h"
#include "replay/replay_types.h"
#include "replay/state_descriptor.h"
#include "replay/state_hash.h"

namespace tiny {

inline uint8_t g_state[12];  // "a" (i32) at 0, "b.x" (f32 x 2) at 4

inline int32_t ops_size(void*) { return 12; }
inline int32_t ops_write(void*, uint8_t* buffer, int32_t length) {
    if (buffer == nullptr || length < 12) return -12;
    memcpy(buffer, g_state, 12);
    return 12;
}
inline int32_t ops_restore(void*, const uint8_t* buffer, int32_t length) {
    if (buffer == nullptr || length != 12) return -12;
    memcpy(g_state, buffer, 12);
    return 12;
}
inline SnapshotOps ops() { return SnapshotOps{nullptr, ops_size, ops_write, ops_restore}; }

struct Build {
    ObservedSlot i32[2] = {{0, 0, "time_ms", "i32"}, {1, 5, "keys[0]", "keyboard"}};
    ObservedSlot f32[1] = {{0, 2, "pointers[0].x_logical", "pointer"}};
    StateDescriptorEntry entries[2] = {{"scalar", "a", "", "i32", 0, 1, 4}, {"collection", "b", "x", "f32", 4, 2, 4}};
    StateDescriptor descriptor{12, entries, 2};
    char usage[65] = {};
    ReplayIdentity identity{};
};

inline const Build& build() {
    static Build b;
    static bool ready = false;
    if (!ready) {
        input_usage_hash_of_slots(b.i32, 2, b.f32, 1, b.usage);
        const char* d = "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef";
        b.identity = ReplayIdentity{"0.1.0", "tiny", d, d, d, d, 4, 8, 4, b.usage, 60, "simulation_after_tick",
                                    "input_only_no_external_observations", 0, b.i32, 2, b.f32, 1};
        ready = true;
    }
    return b;
}

inline std::string state_digest() {
    char out[65];
    state_hash_of_snapshot(&build().descriptor, g_state, out);
    return out;
}

struct Segment {
    int gap, run;
    std::string i32_changes = "", f32_changes = "";  // JSON array bodies
};

// The file's head up to and including the compatibility object's
// determinism_profile member, for the identity id of 8 i32 and 4 f32 lanes.
inline std::string identity_head(const ReplayIdentity& id) {
    std::string s = "{\"schema_version\":3,\"identity\":{\"compatibility\":{";
    s += std::string("\"kavrin_version\":\"") + id.kavrin_version + "\",\"release_id\":\"" + id.release_id + "\",";
    s += std::string("\"source_sha256\":\"") + id.source_sha256 + "\",\"state_layout_sha256\":\"" +
         id.state_layout_sha256 + "\",\"compiler_layout_sha256\":\"" + id.compiler_layout_sha256 +
         "\",\"asset_manifest_sha256\":\"" + id.asset_manifest_sha256 + "\",";
    s += "\"host_schema_version\":4,\"host_i32_count\":8,\"host_f32_count\":4,\"input_usage_sha256\":\"" +
         std::string(id.input_usage_sha256) + "\",\"tick_rate_hz\":60,\"hash_scope\":\"simulation_after_tick\",";
    s += "\"determinism_profile\":\"input_only_no_external_observations\",";
    return s;
}

// One observed list as the member key:[...].
inline std::string observed_member(const char* key, const ObservedSlot* slots, uint64_t count) {
    std::string s = std::string("\"") + key + "\":[";
    for (uint64_t k = 0; k < count; ++k) {
        s += std::string(k ? "," : "") + "{\"slot\":" + std::to_string(slots[k].slot) + ",\"index\":" +
             std::to_string(slots[k].index) + ",\"path\":\"" + slots[k].path + "\",\"family\":\"" +
             slots[k].family + "\"}";
    }
    return s + "]";
}

// The file's tail from the end of the segments array: the checkpoints of
// total ticks and the final state, every digest the given one.
inline std::string checkpoints_tail(int total, const std::string& digest) {
    std::string s = "],\"checkpoints\":[";
    for (int c = 1; c <= total / 256; ++c) {
        s += (c > 1 ? "," : "") + std::string("{\"tick\":") + std::to_string(256 * c) + ",\"state_sha256\":\"" +
             digest + "\"}";
    }
    return s + "],\"final_state\":{\"tick\":" + std::to_string(total) + ",\"state_sha256\":\"" + digest + "\"}}\n";
}

// A replay of total ticks over the segments, every digest that of the
// current g_state, which is also its initial state.
inline std::string replay(int total, const std::vector<Segment>& segments) {
    const Build& b = build();
    const std::string digest = state_digest();
    std::string s = identity_head(b.identity);
    s += observed_member("observed_i32", b.i32, 2) + "," + observed_member("observed_f32", b.f32, 1) + "},";
    s += "\"producer\":{\"target\":\"tiny\",\"runtime_sha256\":\"" + std::string(64, '0') + "\"}},";
    s += "\"initial_state\":{\"values\":[";
    std::string values;
    const StateDescriptor& d = b.descriptor;
    for (uint64_t e = 0; e < d.count; ++e) {
        for (uint64_t i = 0; i < d.entries[e].count; ++i) {
            const uint8_t* p = g_state + d.entries[e].offset + 4 * i;
            if ((p[0] | p[1] | p[2] | p[3]) == 0) continue;
            char bits[9];
            snprintf(bits, sizeof bits, "%02x%02x%02x%02x", p[3], p[2], p[1], p[0]);
            const std::string location =
                e == 0 ? "{\"kind\":\"scalar\",\"path\":\"a\"}"
                       : "{\"kind\":\"collection\",\"path\":\"b\",\"field\":\"x\",\"index\":" + std::to_string(i) + "}";
            values += (values.empty() ? "" : ",") + std::string("{\"location\":") + location +
                      ",\"value\":{\"type_name\":\"" + d.entries[e].type + "\",\"bits\":\"" + bits + "\"}}";
        }
    }
    s += values + "],\"state_sha256\":\"" + digest + "\"},";
    s += "\"initial_input\":{\"i32_values\":[0,0],\"f32_bits\":[0]},";
    s += "\"total_ticks\":" + std::to_string(total) + ",\"segments\":[";
    for (size_t k = 0; k < segments.size(); ++k) {
        s += (k ? "," : "") + std::string("{\"tick_gap\":") + std::to_string(segments[k].gap) +
             ",\"run_ticks\":" + std::to_string(segments[k].run) + ",\"i32_changes\":[" + segments[k].i32_changes +
             "],\"f32_changes\":[" + segments[k].f32_changes + "]}";
    }
    return s + checkpoints_tail(total, digest);
}

}  // namespace tiny
