/*
 * Runs the game's bind, main, tick and render entries from one global state and turns their
 * results into HOST_ codes. Init loads an optional replay, empties the registry, opens graphics,
 * lets the game bind its globals, provisions the shared buffers and calls main. A frame then moves
 * input into those buffers, ticks, renders and submits the command buffers. With a replay active,
 * recorded input replaces live input and the state is verified after the tick. A stop or a failed
 * frame leaves the runtime initialized, so the caller still has to end with
 * mobile_runtime_shutdown.
 */
#include "host/runtime.h"

#include <cstring>

#include "gfx/frame/frame_submit.h"
#include "gfx/gfx_init.h"
#include "gfx/frame/perf_timing.h"
#include "gfx/frame/presentation.h"
#include "gfx/contract/render_contract.h"
#include "gfx/sprites/sprite_prefetch.h"
#include "host/event_pump.h"
#include "host/guest_api/host_frame_lanes.h"
#include "host/guest_services.h"
#include "host/host_frame.h"
#include "host/base/log.h"
#include "host/registry.h"
#include "replay/initial_state.h"
#include "replay/input_feed.h"
#include "replay/receipt.h"
#include "replay/replay_reader.h"
#include "replay/verify.h"

namespace {

struct MobileRuntimeState {
    EntryTable entries;
    ReplayContext replay;
    ReplayReceipt live_receipt;
    uint64_t replay_tick;   // next tick to feed and verify; 1 once a replay loaded
    int32_t replay_active;
    int32_t initialized;
    int32_t phase;          // EntryPhase of the last entry called
    int32_t last_code;      // result of the last entry called
};

MobileRuntimeState g_state;
// Survives shutdown: the receipt of a replay that failed to load or has ended.
ReplayReceipt g_kept_receipt;
// Pointers borrowed from the registry, cached so that frames need no lookup. They go stale if one
// of these arrays is grown or the registry is reset, so the teardown paths zero them too.
GuestBuffers g_buffers;

void copy_receipt() {
    if (!g_state.replay_active) return;
    const ReplayReceipt* r = replay_receipt(&g_state.replay);
    if (r == nullptr) return;
    // Copied by value into both places: live_receipt is wiped with g_state, while g_kept_receipt
    // outlasts it.
    g_state.live_receipt = *r;
    g_kept_receipt = *r;
}

// Does nothing without an active replay, so failure paths call it unconditionally. The receipt is
// copied before replay_destroy, and preference writes, switched off by init for the replay, come
// back on.
void end_replay() {
    if (!g_state.replay_active) return;
    copy_receipt();
    replay_destroy(&g_state.replay);
    g_state.replay_active = 0;
    guest_set_pref_writes_enabled(1);
}

// Runs after the game's bind entry, so an array the game bound under one of these names is used if
// it is large enough. Existing storage comes back with its contents, hence the clearing.
int bind_guest_buffers() {
    g_buffers.host_i32 = registry_provision_i32(name_key("host_i32"), 0, host_lane::kI32Lanes);
    g_buffers.host_f32 = registry_provision_f32(name_key("host_f32"), 0, host_lane::kF32Lanes);
    g_buffers.gfx_cmd_i32 = registry_provision_i32(name_key("gfx_cmd_i32"), 0, GFX_CMD_I32_WORDS);
    g_buffers.gfx_cmd_f32 = registry_provision_f32(name_key("gfx_cmd_f32"), 0, GFX_CMD_F32_FLOATS);
    g_buffers.gfx_cmd_u8 = registry_provision_u8(name_key("gfx_cmd_u8"), 0, GFX_CMD_U8_BYTES);
    if (g_buffers.host_i32 && g_buffers.host_f32 && g_buffers.gfx_cmd_i32 && g_buffers.gfx_cmd_f32 &&
        g_buffers.gfx_cmd_u8) {
        memset(g_buffers.host_i32, 0, sizeof(int32_t) * host_lane::kI32Lanes);
        memset(g_buffers.host_f32, 0, sizeof(float) * host_lane::kF32Lanes);
        memset(g_buffers.gfx_cmd_i32, 0, sizeof(int32_t) * GFX_CMD_I32_WORDS);
        memset(g_buffers.gfx_cmd_f32, 0, sizeof(float) * GFX_CMD_F32_FLOATS);
        memset(g_buffers.gfx_cmd_u8, 0, GFX_CMD_U8_BYTES);
        return 1;
    }
    log_stderr("Kavrin mobile runtime could not bind guest buffers: host_i32=%p host_f32=%p "
               "gfx_cmd_i32=%p gfx_cmd_f32=%p gfx_cmd_u8=%p",
               static_cast<void*>(g_buffers.host_i32), static_cast<void*>(g_buffers.host_f32),
               static_cast<void*>(g_buffers.gfx_cmd_i32), static_cast<void*>(g_buffers.gfx_cmd_f32),
               static_cast<void*>(g_buffers.gfx_cmd_u8));
    memset(&g_buffers, 0, sizeof g_buffers);
    return 0;
}

// Call end_replay first: zeroing g_state forgets replay_active, after which nothing would destroy
// the replay or turn preference writes back on.
int32_t init_failure() {
    gfx_shutdown();
    registry_reset();
    memset(&g_state, 0, sizeof g_state);
    memset(&g_buffers, 0, sizeof g_buffers);
    return HOST_FAILED;
}

}  // namespace

// An unregistered name reads 0. Init calls this on both sides of main and a frame calls it before
// the tick, so a request made during a tick is picked up on the next frame.
void read_host_requests() {
    HostRequest request;
    request.seq = registry_i32(name_key("host_req_seq"));
    request.flags = registry_i32(name_key("host_req_flags"));
    request.window_w_px = registry_i32(name_key("host_req_window_w_px"));
    request.window_h_px = registry_i32(name_key("host_req_window_h_px"));
    gfx_apply_presentation_request(&request);
}

int32_t mobile_runtime_init(const RuntimeConfig* config, const EntryTable* entries) {
    if (g_state.initialized) return HOST_ALREADY_INITIALIZED;
    if (config == nullptr || config->width <= 0 || config->height <= 0 || entries == nullptr ||
        entries->bind == nullptr || entries->main == nullptr || entries->tick == nullptr ||
        entries->render == nullptr) {
        return HOST_FAILED;
    }
    // Cleared so that a receipt from an earlier run is not taken for this one's.
    memset(&g_kept_receipt, 0, sizeof g_kept_receipt);

    if (config->replay_data == nullptr) {
        if (config->replay_len != 0) return HOST_FAILED;
    } else {
        if (config->replay_len == 0 || config->identity == nullptr ||
            config->state_descriptor == nullptr || config->snapshot.size == nullptr ||
            config->snapshot.write == nullptr || config->snapshot.restore == nullptr) {
            return HOST_FAILED;
        }
        replay_init(&g_state.replay);
        if (replay_load(&g_state.replay, config->replay_data, config->replay_len, config->identity,
                        config->state_descriptor) != 0) {
            // replay_active is not set yet, so end_replay would do nothing; the receipt is kept
            // and the context destroyed by hand.
            const ReplayReceipt* r = replay_receipt(&g_state.replay);
            if (r != nullptr) g_kept_receipt = *r;
            replay_destroy(&g_state.replay);
            return HOST_FAILED;
        }
        g_state.replay_active = 1;
        guest_set_pref_writes_enabled(0);
        memset(&g_state.live_receipt, 0, sizeof g_state.live_receipt);
        g_state.replay_tick = 1;
        g_state.replay.ops = config->snapshot;
    }

    registry_reset();
    if (!gfx_init(config->width, config->height, config->title)) {
        end_replay();
        return HOST_GRAPHICS_FAILED;
    }
    g_state.entries = *entries;
    g_state.initialized = 1;

    g_state.entries.bind();
    // The bind calls return nothing, so a failed scalar or array registration shows up through
    // this latch.
    if (!registry_ok()) {
        log_stderr("Kavrin mobile runtime could not bind all guest globals");
        end_replay();
        return init_failure();
    }
    if (!bind_guest_buffers()) {
        end_replay();
        return init_failure();
    }

    read_host_requests();
    g_state.phase = ENTRY_PHASE_MAIN;
    g_state.last_code = g_state.entries.main();
    read_host_requests();
    if (g_state.last_code != 0) {
        log_stderr("Kavrin mobile main entry requested stop with code %d", g_state.last_code);
        return HOST_STOP;
    }
    // The window now has the size the game asked for, so the raster its
    // loads will ask is known; the files it names decode while its
    // loading screen runs.
    for (int32_t i = 0; i < registry_string_count(); ++i) gfx_prefetch_sprite(registry_string_at(i)->text);

    if (g_state.replay_active) {
        // Applied after main, so main cannot overwrite the state the replay starts from.
        const int32_t applied = replay_apply_initial_state(&g_state.replay, &g_state.replay.ops);
        copy_receipt();
        if (applied != 0) {
            end_replay();
            return init_failure();
        }
    }
    return HOST_CONTINUE;
}

int32_t mobile_runtime_frame() {
    if (!g_state.initialized) return HOST_NOT_INITIALIZED;

    if (pump_events_once()) {
        log_stderr("Kavrin mobile runtime received a quit event before the frame");
        return HOST_STOP;
    }
    // Live input is skipped in a replay, because the recording fills both lane buffers below.
    if (!g_state.replay_active) fill_host_frame(g_buffers.host_i32, g_buffers.host_f32);
    read_host_requests();

    if (g_state.replay_active) {
        const int32_t fed = replay_input_for_tick(&g_state.replay, g_state.replay_tick, g_buffers.host_i32,
                                                  host_lane::kI32Lanes, g_buffers.host_f32, host_lane::kF32Lanes);
        copy_receipt();
        if (fed != 0) {
            log_stderr("Kavrin replay input failed: %s (%s)", g_state.live_receipt.code,
                       g_state.live_receipt.diagnostic);
            return fed == kReplayStatusDiverged ? HOST_REPLAY_DIVERGED : HOST_FAILED;
        }
    }

    // Read once, so both ends of a measurement agree even if the setting changes during the frame.
    const int32_t timing = gfx_timing_enabled();
    uint64_t tick_start = 0, tick_end = 0, render_start = 0, render_end = 0;

    g_state.phase = ENTRY_PHASE_TICK;
    if (timing) tick_start = gfx_timing_counter();
    g_state.last_code = g_state.entries.tick();
    if (timing) tick_end = gfx_timing_counter();
    if (g_state.last_code != 0) {
        log_stderr("Kavrin mobile tick entry requested stop with code %d", g_state.last_code);
        return HOST_STOP;
    }

    int32_t replay_complete = 0;
    if (g_state.replay_active) {
        // Uses the same tick number as the input feed, starting at 1, and runs before render, so
        // it sees the state the tick left. Result 0 continues, 1 marks the replay as complete, and
        // anything else ends the run.
        const int32_t verified = replay_verify_tick(&g_state.replay, g_state.replay_tick);
        copy_receipt();
        if (verified == kReplayStatusDiverged) {
            log_stderr("Kavrin replay diverged: %s", g_state.live_receipt.diagnostic);
            return HOST_REPLAY_DIVERGED;
        }
        if (verified != 0 && verified != 1) {
            log_stderr("Kavrin replay verification failed: %s (%s)", g_state.live_receipt.code,
                       g_state.live_receipt.diagnostic);
            return HOST_FAILED;
        }
        // The frame that completes the replay is still rendered and submitted before HOST_STOP is
        // returned.
        replay_complete = verified == 1;
        g_state.replay_tick += 1;
    }

    g_state.phase = ENTRY_PHASE_RENDER;
    if (timing) render_start = gfx_timing_counter();
    g_state.last_code = g_state.entries.render();
    if (timing) render_end = gfx_timing_counter();
    if (g_state.last_code != 0) {
        log_stderr("Kavrin mobile render entry requested stop with code %d", g_state.last_code);
        return HOST_STOP;
    }
    if (timing) {
        gfx_record_guest_timings(gfx_elapsed_us(tick_start, tick_end),
                                 gfx_elapsed_us(render_start, render_end));
    }

    gfx_submit_frame(g_buffers.gfx_cmd_i32, g_buffers.gfx_cmd_f32, g_buffers.gfx_cmd_u8);
    return replay_complete ? HOST_STOP : HOST_CONTINUE;
}

// A second call does nothing. end_replay has to come before the memset that wipes the context it
// destroys. The phase and last code are zeroed too, so read them before calling this.
void mobile_runtime_shutdown() {
    if (!g_state.initialized) return;
    end_replay();
    gfx_shutdown();
    registry_reset();
    memset(&g_state, 0, sizeof g_state);
    memset(&g_buffers, 0, sizeof g_buffers);
}

int32_t mobile_runtime_phase() { return g_state.phase; }

int32_t mobile_runtime_last_code() { return g_state.last_code; }

// The live copy is zeroed at shutdown, so fetch the pointer again once the replay has ended; the
// kept copy stays readable until the next init clears it.
const ReplayReceipt* mobile_runtime_replay_receipt() {
    return g_state.replay_active ? &g_state.live_receipt : &g_kept_receipt;
}

const GuestBuffers* mobile_runtime_buffers() { return &g_buffers; }

const char* entry_phase_name(int32_t phase) {
    switch (phase) {
        case ENTRY_PHASE_MAIN: return "main";
        case ENTRY_PHASE_TICK: return "tick";
        case ENTRY_PHASE_RENDER: return "render";
        default: return "unknown";
    }
}
