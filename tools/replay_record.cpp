// A recorder of replay files for this build, for the tests: it runs the game
// module headless through the host's frame order (input, tick, state hash,
// render) with input from a small script, and writes the replay with its
// initial state, input segments, checkpoints and final digest.
//
//   woldrun_replay_record --write-identity FILE
//       writes the build's replay identity (the compatibility object of a
//       replay file) to FILE
//   woldrun_replay_record IDENTITY SCRIPT OUT
//       records SCRIPT against the identity in IDENTITY (as written above)
//
// Script lines (# starts a comment); each command acts on the ticks that
// follow it:
//   move X Y        pointer 0 to the logical position X, Y
//   down | up       press or release pointer 0 (its edge lasts one tick)
//   key SCANCODE    press and release a key in the next tick
//   hold SCANCODE | release SCANCODE
//   wait N          run N ticks
//   herd N          up to N ticks with pointer 0 held, steering the dog
//                   behind the flock, until the course is finished
//   limit N         stop once N ticks have run
//   end             stop here (also the end of the file)
#include <SDL3/SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "game/drawing/world_view.h"
#include "game/world/camera.h"
#include "game/world/world_model.h"
#include "gfx/gfx_init.h"
#include "guest_runtime/snapshot.h"
#include "guest_runtime/state_globals.h"
#include "host/guest_api/entry_table.h"
#include "host/guest_api/host_frame_lanes.h"
#include "host/guest_services.h"
#include "host/host_main.h"
#include "host/registry.h"
#include "host/runtime.h"
#include "replay/identity.h"
#include "replay/sha256.h"
#include "replay/state_descriptor.h"
#include "replay/state_hash.h"
#include "replay/state_hash_stream.h"
#include "tests/world/herding_script.h"

namespace {

namespace lane = host_lane;

// The display the recording claims: a 1280 by 720 window showing the
// game's 1600 by 720 logical presentation.
constexpr float kLogicalW = 1600.0f;
constexpr float kLogicalH = 720.0f;

struct Lanes {
    std::vector<int32_t> i32;    // by observed slot
    std::vector<uint32_t> f32;   // bit patterns by observed slot
};

// The input the script has set up, turned into a host frame per tick.
struct Input {
    bool pointer = false;  // pointer 0 exists
    float x = 0, y = 0, last_x = 0, last_y = 0;
    bool down = false, went_down = false, went_up = false;
    std::vector<uint8_t> keys = std::vector<uint8_t>(lane::kKeyCount);
    std::vector<int32_t> pulse;  // keys pressed for the next tick only
};

uint32_t bits_of(float f) {
    uint32_t u;
    memcpy(&u, &f, 4);
    return u;
}

void frame_lanes(const Input& in, int32_t tick, std::vector<int32_t>& hi, std::vector<float>& hf) {
    hi.assign(lane::kI32Lanes, 0);
    hf.assign(lane::kF32Lanes, 0.0f);
    hi[lane::kTimeMs] = static_cast<int32_t>(static_cast<int64_t>(tick) * 1000 / 60);
    hi[lane::kTimeUs] = static_cast<int32_t>(static_cast<int64_t>(tick) * 1000000 / 60);
    hi[lane::kTickIndex] = tick;
    hi[lane::kVersion] = lane::kSchemaVersion;
    hi[lane::kTickHz] = 60;
    hi[lane::kWindowFocused] = 1;
    hi[lane::kFlags] = lane::kFlagFocused;
    hi[lane::kScreenWidthPx] = hi[lane::kNativeWidthPx] = hi[lane::kDrawableWidthPx] = 1280;
    hi[lane::kScreenHeightPx] = hi[lane::kNativeHeightPx] = hi[lane::kDrawableHeightPx] = 720;
    hi[lane::kDisplayGeneration] = 1;
    hi[lane::kDensityGeneration] = 1;
    for (int32_t k = 0; k < lane::kKeyCount; ++k) hi[lane::kKeysFirst + k] = in.keys[k];
    for (int32_t k : in.pulse) hi[lane::kKeysFirst + k] = 1;
    if (in.pointer) {
        hi[lane::kPointerCount] = 1;
        hi[lane::pointer_i32(0, lane::kPointerIsDown)] = in.down;
        hi[lane::pointer_i32(0, lane::kPointerWentDown)] = in.went_down;
        hi[lane::pointer_i32(0, lane::kPointerWentUp)] = in.went_up;
        hf[lane::pointer_f32(0, lane::kPointerXLogical)] = in.x;
        hf[lane::pointer_f32(0, lane::kPointerYLogical)] = in.y;
        hf[lane::pointer_f32(0, lane::kPointerDxLogical)] = in.x - in.last_x;
        hf[lane::pointer_f32(0, lane::kPointerDyLogical)] = in.y - in.last_y;
        hf[lane::pointer_f32(0, lane::kPointerXNormalized)] = in.x / kLogicalW;
        hf[lane::pointer_f32(0, lane::kPointerYNormalized)] = in.y / kLogicalH;
    }
    hf[lane::kContentScale] = 1.0f;
    hf[lane::kRasterScale] = 1.0f;
    hf[lane::kLogicalWidth] = hf[lane::kSafeWidth] = kLogicalW;
    hf[lane::kLogicalHeight] = hf[lane::kSafeHeight] = kLogicalH;
    hf[lane::kAvailableWidth] = 1920.0f;
    hf[lane::kAvailableHeight] = 1080.0f;
}

struct Recording {
    const ReplayIdentity* id = replay_identity();
    Lanes initial;
    std::vector<std::string> segments;  // JSON texts
    Lanes current;
    int64_t segment_start = -1;         // first tick of the open segment
    std::string segment_changes;        // its change lists
    std::vector<std::string> checkpoints;
    std::string final_digest;
    int32_t ticks = 0;
    int32_t limit = 1000000;  // the most ticks a replay may cover
    std::string screens;      // the screens the run went through, in order
    int32_t last_screen = -1;
    int32_t course_starts = 0;
};

std::string hash_text(const uint8_t* snapshot) {
    // Laid out on the first digest and kept for the rest of the run.
    static StateHashStream stream{};
    if (stream.bytes == nullptr && !state_hash_stream_build(&stream, replay_state_descriptor())) {
        fprintf(stderr, "replay_record: the state hash's stream could not be allocated\n");
        exit(1);
    }
    char digest[65];
    if (!state_hash_stream_digest(&stream, snapshot, digest)) {
        fprintf(stderr, "replay_record: the state holds a bool outside 0..1\n");
        exit(1);
    }
    return digest;
}

void close_segment(Recording& r, int32_t end_tick) {
    if (r.segment_start < 0) return;
    char head[96];
    snprintf(head, sizeof head, "{\"tick_gap\":0,\"run_ticks\":%lld,", static_cast<long long>(end_tick - r.segment_start + 1));
    r.segments.push_back(head + r.segment_changes + "}");
    r.segment_start = -1;
}

// Observed lanes of one tick; a change opens a new segment.
void record_lanes(Recording& r, int32_t tick, const std::vector<int32_t>& hi, const std::vector<float>& hf) {
    Lanes now;
    for (uint64_t s = 0; s < r.id->observed_i32_count; ++s) now.i32.push_back(hi[r.id->observed_i32[s].index]);
    for (uint64_t s = 0; s < r.id->observed_f32_count; ++s) now.f32.push_back(bits_of(hf[r.id->observed_f32[s].index]));
    if (tick == 1) {
        r.initial = r.current = now;
    }
    std::string i32_changes, f32_changes;
    for (size_t s = 0; s < now.i32.size(); ++s) {
        if (now.i32[s] == r.current.i32[s]) continue;
        i32_changes += (i32_changes.empty() ? "" : ",") + std::string("{\"slot\":") + std::to_string(s) +
                       ",\"value\":" + std::to_string(now.i32[s]) + "}";
    }
    for (size_t s = 0; s < now.f32.size(); ++s) {
        if (now.f32[s] == r.current.f32[s]) continue;
        f32_changes += (f32_changes.empty() ? "" : ",") + std::string("{\"slot\":") + std::to_string(s) +
                       ",\"bits\":" + std::to_string(now.f32[s]) + "}";
    }
    if (tick == 1 || !i32_changes.empty() || !f32_changes.empty()) {
        close_segment(r, tick - 1);
        r.segment_start = tick;
        r.segment_changes = "\"i32_changes\":[" + i32_changes + "],\"f32_changes\":[" + f32_changes + "]";
    }
    r.current = now;
}

// ---- the game, run as the host runs it --------------------------------------

EntryTable g_entries;

bool start_game() {
    if (SDL_getenv("SDL_VIDEODRIVER") == nullptr) SDL_setenv_unsafe("SDL_VIDEODRIVER", "dummy", 1);
    // The asset root the executable beside this tool uses: the same sprites
    // and fonts load, so the game measures and records the same state.
    if (!configure_asset_root()) {
        fprintf(stderr, "replay_record: no asset root\n");
        return false;
    }
    if (gfx_init(1280, 720, "Woldrun") == 0) {
        fprintf(stderr, "replay_record: graphics did not start\n");
        return false;
    }
    // As in a replay run, the game's preference writes do nothing.
    guest_set_pref_writes_enabled(0);
    registry_reset();
    g_entries = guest_entry_table();
    g_entries.bind();
    if (!registry_ok() || registry_provision_i32(name_key("host_i32"), 0, lane::kI32Lanes) == nullptr ||
        registry_provision_f32(name_key("host_f32"), 0, lane::kF32Lanes) == nullptr) {
        fprintf(stderr, "replay_record: the game did not bind\n");
        return false;
    }
    memset(host_i32, 0, sizeof host_i32);
    memset(host_f32, 0, sizeof host_f32);
    read_host_requests();
    const int32_t result = g_entries.main();
    read_host_requests();
    return result == 0;
}

std::vector<uint8_t> g_snapshot(static_cast<size_t>(kavrin_replay_state_snapshot_size()));

// One frame; false when an entry asked to stop.
bool frame(Recording& r, Input& in) {
    if (r.ticks >= r.limit) return false;
    const int32_t tick = ++r.ticks;
    std::vector<int32_t> hi;
    std::vector<float> hf;
    frame_lanes(in, tick, hi, hf);
    record_lanes(r, tick, hi, hf);
    // The recorded values exactly as the replay will feed them: unobserved
    // lanes read 0.
    memset(host_i32, 0, sizeof host_i32);
    memset(host_f32, 0, sizeof host_f32);
    for (uint64_t s = 0; s < r.id->observed_i32_count; ++s) host_i32[r.id->observed_i32[s].index] = r.current.i32[s];
    for (uint64_t s = 0; s < r.id->observed_f32_count; ++s) {
        memcpy(&host_f32[r.id->observed_f32[s].index], &r.current.f32[s], 4);
    }
    in.went_down = in.went_up = false;
    in.pulse.clear();
    in.last_x = in.x;
    in.last_y = in.y;
    read_host_requests();
    const int32_t ticked = g_entries.tick();
    if (r.screens.empty() || app_ui_screen != r.last_screen) {
        r.screens += (r.screens.empty() ? "" : " ") + std::to_string(app_ui_screen);
        r.last_screen = app_ui_screen;
    }
    // Each course start or restart passes the world's first step once.
    if (app_ui_screen == UiScreen::playing && app_world_tick == 1) r.course_starts += 1;
    kavrin_replay_state_snapshot_write(g_snapshot.data(), static_cast<int32_t>(g_snapshot.size()));
    if (tick % 256 == 0) r.checkpoints.push_back(hash_text(g_snapshot.data()));
    r.final_digest.clear();
    if (ticked != 0) return false;
    return g_entries.render() == 0;
}

// The dog's target from the herding script, as the pointer position that
// the playing screen turns into that target.
void herd_pointer(HerdingScript& script, Input& in) {
    const float keep_x = app_world_dog_target_x, keep_y = app_world_dog_target_y;
    const int32_t keep_active = app_world_dog_target_active;
    const int32_t keep_bark = app_world_dog_bark_ticks, keep_cooldown = app_world_dog_bark_cooldown;
    herding_input(script);
    in.x = world_to_screen_x(app_world_dog_target_x);
    in.y = world_to_screen_y(app_world_dog_target_y);
    app_world_dog_target_x = keep_x;
    app_world_dog_target_y = keep_y;
    app_world_dog_target_active = keep_active;
    app_world_dog_bark_ticks = keep_bark;
    app_world_dog_bark_cooldown = keep_cooldown;
}

bool run_script(FILE* f, Recording& r) {
    Input in;
    char line[256];
    int32_t number = 0;
    while (fgets(line, sizeof line, f) != nullptr) {
        ++number;
        char* hash = strchr(line, '#');
        if (hash != nullptr) *hash = '\0';
        char word[32] = {};
        double a = 0, b = 0;
        const int n = sscanf(line, "%31s %lf %lf", word, &a, &b);
        if (n <= 0) continue;
        const std::string w = word;
        if (w == "move" && n == 3) {
            in.pointer = true;
            in.x = static_cast<float>(a);
            in.y = static_cast<float>(b);
        } else if (w == "down") {
            in.pointer = true;
            in.down = in.went_down = true;
        } else if (w == "up") {
            in.down = false;
            in.went_up = true;
        } else if ((w == "key" || w == "hold" || w == "release") && n == 2 && a >= 0 && a < lane::kKeyCount) {
            if (w == "key") in.pulse.push_back(static_cast<int32_t>(a));
            if (w == "hold") in.keys[static_cast<size_t>(a)] = 1;
            if (w == "release") in.keys[static_cast<size_t>(a)] = 0;
        } else if (w == "wait" && n == 2) {
            for (int32_t t = 0; t < static_cast<int32_t>(a); ++t) {
                if (!frame(r, in)) return true;
            }
        } else if (w == "herd" && n == 2) {
            HerdingScript script;
            in.pointer = true;
            for (int32_t t = 0; t < static_cast<int32_t>(a) && app_ui_screen == UiScreen::playing; ++t) {
                herd_pointer(script, in);
                in.went_down = !in.down;
                in.down = true;
                if (!frame(r, in)) return true;
            }
        } else if (w == "limit" && n == 2 && a >= 1 && a <= 1000000) {
            r.limit = static_cast<int32_t>(a);
        } else if (w == "end") {
            return true;
        } else {
            fprintf(stderr, "replay_record: line %d: cannot read '%s'\n", number, word);
            return false;
        }
    }
    return true;
}

// ---- writing ------------------------------------------------------------------

std::string identity_json(const ReplayIdentity& id) {
    std::string s = "{";
    const auto text = [&](const char* key, const char* value, bool comma = true) {
        s += std::string("\"") + key + "\":" + (value ? "\"" + std::string(value) + "\"" : "null") + (comma ? "," : "");
    };
    const auto number = [&](const char* key, uint64_t value) {
        s += std::string("\"") + key + "\":" + std::to_string(value) + ",";
    };
    text("kavrin_version", id.kavrin_version);
    text("release_id", id.release_id);
    text("source_sha256", id.source_sha256);
    text("state_layout_sha256", id.state_layout_sha256);
    text("compiler_layout_sha256", id.compiler_layout_sha256);
    text("asset_manifest_sha256", id.asset_manifest_sha256);
    number("host_schema_version", id.host_schema_version);
    number("host_i32_count", id.host_i32_count);
    number("host_f32_count", id.host_f32_count);
    text("input_usage_sha256", id.input_usage_sha256);
    number("tick_rate_hz", id.tick_rate_hz);
    text("hash_scope", id.hash_scope);
    text("determinism_profile", id.determinism_profile);
    // 0 (no controller schema) is written as null: the field's integers start at 1.
    if (id.controller_schema_version == 0) {
        s += "\"controller_schema_version\":null,";
    } else {
        number("controller_schema_version", id.controller_schema_version);
    }
    const ObservedSlot* lists[2] = {id.observed_i32, id.observed_f32};
    const uint64_t counts[2] = {id.observed_i32_count, id.observed_f32_count};
    const char* keys[2] = {"observed_i32", "observed_f32"};
    for (int l = 0; l < 2; ++l) {
        s += std::string("\n\"") + keys[l] + "\":[";
        for (uint64_t k = 0; k < counts[l]; ++k) {
            const ObservedSlot& o = lists[l][k];
            s += (k ? ",\n" : "\n") + std::string("{\"slot\":") + std::to_string(o.slot) +
                 ",\"index\":" + std::to_string(o.index) + ",\"path\":\"" + o.path + "\",\"family\":\"" + o.family +
                 "\"}";
        }
        s += l == 0 ? "]," : "]";
    }
    return s + "}\n";
}

std::string initial_values(const uint8_t* snapshot) {
    const StateDescriptor* d = replay_state_descriptor();
    std::string s;
    for (uint64_t e = 0; e < d->count; ++e) {
        const StateDescriptorEntry& entry = d->entries[e];
        for (uint64_t i = 0; i < entry.count; ++i) {
            const uint8_t* bytes = snapshot + entry.offset + i * entry.width;
            bool zero = true;
            for (uint8_t j = 0; j < entry.width; ++j) zero = zero && bytes[j] == 0;
            if (zero) continue;
            char bits[17] = {};
            for (uint8_t j = 0; j < entry.width; ++j) {
                snprintf(bits + 2 * j, 3, "%02x", bytes[entry.width - 1 - j]);
            }
            std::string location = strcmp(entry.kind, "scalar") == 0
                                       ? std::string("{\"kind\":\"scalar\",\"path\":\"") + entry.path + "\"}"
                                       : std::string("{\"kind\":\"collection\",\"path\":\"") + entry.path +
                                             "\",\"field\":\"" + entry.field + "\",\"index\":" + std::to_string(i) +
                                             "}";
            s += (s.empty() ? "\n" : ",\n") + std::string("{\"location\":") + location +
                 ",\"value\":{\"type_name\":\"" + entry.type + "\",\"bits\":\"" + bits + "\"}}";
        }
    }
    return s;
}

std::string read_file(const char* path) {
    std::string s;
    FILE* f = fopen(path, "rb");
    if (f == nullptr) return s;
    char buffer[65536];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, f)) > 0) s.append(buffer, n);
    fclose(f);
    return s;
}

int record(const char* identity_path, const char* script_path, const char* out_path) {
    const std::string identity = read_file(identity_path);
    FILE* script = fopen(script_path, "r");
    if (identity.empty() || script == nullptr) {
        fprintf(stderr, "replay_record: cannot read %s or %s\n", identity_path, script_path);
        if (script != nullptr) fclose(script);
        return 1;
    }
    if (!start_game()) {
        fclose(script);
        return 1;
    }
    Recording r;
    std::vector<uint8_t> initial(g_snapshot.size());
    kavrin_replay_state_snapshot_write(initial.data(), static_cast<int32_t>(initial.size()));
    const bool ok = run_script(script, r);
    fclose(script);
    if (!ok || r.ticks == 0) {
        fprintf(stderr, "replay_record: the script ran no ticks\n");
        gfx_shutdown();
        return 1;
    }
    close_segment(r, r.ticks);
    r.final_digest = hash_text(g_snapshot.data());  // the state after the last tick

    const std::string script_text = read_file(script_path);
    Sha256 sha;
    sha256_init(&sha);
    sha256_update(&sha, script_text.data(), script_text.size());
    char producer_digest[65];
    sha256_final_text(&sha, producer_digest);

    FILE* out = fopen(out_path, "wb");
    if (out == nullptr) {
        gfx_shutdown();
        return 1;
    }
    fprintf(out, "{\"schema_version\":3,\n\"identity\":{\"compatibility\":%s,\"producer\":{\"target\":\"woldrun_replay_record\","
                 "\"runtime_sha256\":\"%s\"}},\n",
            identity.c_str(), producer_digest);
    fprintf(out, "\"initial_state\":{\"values\":[%s],\n\"state_sha256\":\"%s\"},\n", initial_values(initial.data()).c_str(),
            hash_text(initial.data()).c_str());
    std::string i32, f32;
    for (int32_t v : r.initial.i32) i32 += (i32.empty() ? "" : ",") + std::to_string(v);
    for (uint32_t v : r.initial.f32) f32 += (f32.empty() ? "" : ",") + std::to_string(v);
    fprintf(out, "\"initial_input\":{\"i32_values\":[%s],\n\"f32_bits\":[%s]},\n", i32.c_str(), f32.c_str());
    fprintf(out, "\"total_ticks\":%d,\n\"segments\":[", r.ticks);
    for (size_t k = 0; k < r.segments.size(); ++k) fprintf(out, "%s\n%s", k ? "," : "", r.segments[k].c_str());
    fprintf(out, "],\n\"checkpoints\":[");
    for (size_t k = 0; k < r.checkpoints.size(); ++k) {
        fprintf(out, "%s\n{\"tick\":%zu,\"state_sha256\":\"%s\"}", k ? "," : "", 256 * (k + 1), r.checkpoints[k].c_str());
    }
    fprintf(out, "],\n\"final_state\":{\"tick\":%d,\"state_sha256\":\"%s\"}}\n", r.ticks, r.final_digest.c_str());
    const bool written = fclose(out) == 0;
    gfx_shutdown();
    registry_reset();
    printf("replay_record: %d ticks, %zu segments, %zu checkpoints, screen %d\n", r.ticks, r.segments.size(),
           r.checkpoints.size(), app_ui_screen);
    printf("replay_record: screens %s; course starts %d\n", r.screens.c_str(), r.course_starts);
    return written ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && strcmp(argv[1], "--write-identity") == 0) {
        FILE* out = fopen(argv[2], "wb");
        if (out == nullptr) return 1;
        fputs(identity_json(*replay_identity()).c_str(), out);
        return fclose(out) == 0 ? 0 : 1;
    }
    if (argc == 4) return record(argv[1], argv[2], argv[3]);
    fprintf(stderr, "usage: %s --write-identity FILE | %s IDENTITY SCRIPT OUT\n", argv[0], argv[0]);
    return 2;
}
