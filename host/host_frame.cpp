/*
 * Fills the two lane arrays, one of int32 and one of float, that describe a single frame: clocks,
 * window state, keys, pointers and display metrics. Events are pumped first if the shared input
 * state has no pump latched, so the values copied afterwards include what the pump changed. The
 * clock comes from the presented-frame count while recording and from SDL's timers otherwise.
 * Filling also changes that shared state: it consumes the resize mark and advances the frame
 * counter. The optional trace runs last and reports from the finished lanes.
 */
#include "host/host_frame.h"

#include <SDL3/SDL_keyboard.h>
#include <SDL3/SDL_stdinc.h>
#include <SDL3/SDL_timer.h>

#include <cstring>

#include "gfx/device/gfx_state.h"
#include "host/event_pump.h"
#include "host/guest_api/host_frame_lanes.h"
#include "host/base/log.h"

namespace {

constexpr uint64_t kInt32Max = 2147483647u;

// Only the upper end needs a check because the input is unsigned: 2147483648 becomes 2147483647
// instead of a negative number.
int32_t capped(uint64_t v) { return static_cast<int32_t>(v > kInt32Max ? kInt32Max : v); }

// Test harnesses that drive real window events switch this on to see what
// the game would read; off unless WOLDRUN_TRACE_INPUT is "1".
int32_t g_trace_input = -1;

void trace_input(const int32_t* host_i32, const float* host_f32) {
    // -1 means the environment has not been read yet. The first call settles it to 0 or 1, so
    // later changes to the variable have no effect.
    if (g_trace_input < 0) {
        const char* v = SDL_getenv("WOLDRUN_TRACE_INPUT");
        g_trace_input = v != nullptr && v[0] == '1' && v[1] == '\0';
    }
    if (!g_trace_input) return;
    using namespace host_lane;
    // Harnesses wait for this line before they send events.
    if (host_i32[kTickIndex] == 0) log_info("Kavrin input trace: tick=0 first frame");
    const HostInputState* in = host_input_state();
    for (int32_t k = 0; k < kKeyCount; ++k) {
        // A negative latch means the lane came from SDL's live key state, so a key that is merely
        // held without a latch is not logged.
        if (in->key_latch[k] >= 0) {
            log_info("Kavrin input trace: tick=%d key scancode=%d lane=%d", host_i32[kTickIndex], k,
                     host_i32[kKeysFirst + k]);
        }
    }
    const int32_t went_down = host_i32[pointer_i32(0, kPointerWentDown)];
    const int32_t went_up = host_i32[pointer_i32(0, kPointerWentUp)];
    if (went_down || went_up) {
        log_info("Kavrin input trace: tick=%d pointer0 is_down=%d went_down=%d went_up=%d x=%.3f y=%.3f nx=%.3f "
                 "ny=%.3f",
                 host_i32[kTickIndex], host_i32[pointer_i32(0, kPointerIsDown)], went_down, went_up,
                 static_cast<double>(host_f32[pointer_f32(0, kPointerXLogical)]),
                 static_cast<double>(host_f32[pointer_f32(0, kPointerYLogical)]),
                 static_cast<double>(host_f32[pointer_f32(0, kPointerXNormalized)]),
                 static_cast<double>(host_f32[pointer_f32(0, kPointerYNormalized)]));
    }
}

}  // namespace

uint32_t host_time_us_from_counter(uint64_t counter, uint64_t frequency) {
    if (frequency == 0) return 0;
    // Multiplying before dividing keeps the fraction of a second, and the 128-bit type holds the
    // product. The cast then wraps about every 71.6 minutes: 5000 s at a nanosecond frequency is
    // 5000000000 us and returns 705032704.
    const unsigned __int128 us = static_cast<unsigned __int128>(counter) * 1000000u / frequency;
    return static_cast<uint32_t>(us);
}

int32_t host_recording_time_ms(uint64_t presented_frames, uint32_t fps) {
    if (fps == 0) return 0;
    // Divides down from whole microseconds, so both recording clocks agree until the microsecond
    // one is capped: 100 frames at 60 fps give 1666666 us and 1666 ms.
    return capped(presented_frames * 1000000u / fps / 1000u);
}

int32_t host_recording_time_us(uint64_t presented_frames, uint32_t fps) {
    if (fps == 0) return 0;
    // At 60 fps the cap is reached at frame 128850, about 36 minutes in; from there this value
    // stands still while the millisecond clock goes on.
    return capped(presented_frames * 1000000u / fps);
}

void fill_host_frame(int32_t* host_i32, float* host_f32) {
    if (host_i32 == nullptr || host_f32 == nullptr) return;
    using namespace host_lane;
    HostInputState* in = host_input_state();
    // The latch is set here but not cleared here, so another fill before it is cleared reuses the
    // input already pumped.
    if (!in->pump_latch) {
        pump_events();
        in->pump_latch = 1;
    }
    const GfxState* g = gfx_state();
    const DisplayMetrics& m = g->metrics;
    SDL_Window* window = g->window;

    memset(host_i32, 0, sizeof(int32_t) * kI32Lanes);
    memset(host_f32, 0, sizeof(float) * kF32Lanes);

    if (g->presentation.recording) {
        const uint32_t fps = static_cast<uint32_t>(g->presentation.recording_fps);
        host_i32[kTimeMs] = host_recording_time_ms(g->presented_frames, fps);
        host_i32[kTimeUs] = host_recording_time_us(g->presented_frames, fps);
    } else {
        // Keeps the low 32 bits, so the lane turns negative after about 24.8 days; it wraps,
        // unlike the capped recording clock.
        host_i32[kTimeMs] = static_cast<int32_t>(static_cast<uint32_t>(SDL_GetTicks()));
        host_i32[kTimeUs] = static_cast<int32_t>(
            host_time_us_from_counter(SDL_GetPerformanceCounter(), SDL_GetPerformanceFrequency()));
    }
    // Read after the pump and cleared at once, so one change is reported by one fill only.
    const int32_t resized = in->presentation_changed ? 1 : 0;
    in->presentation_changed = 0;
    const int32_t focused =
        window != nullptr && (SDL_GetWindowFlags(window) & SDL_WINDOW_INPUT_FOCUS) != 0 ? 1 : 0;

    host_i32[kPointerCount] = in->pointer_count;
    host_i32[kDroppedPointerCount] = in->dropped_pointer_count;
    host_i32[kQuitRequested] = in->quit ? 1 : 0;
    host_i32[kTickIndex] = in->frame_counter;
    host_i32[kDisplayResized] = resized;
    host_i32[kScreenWidthPx] = g->usable_width;
    host_i32[kScreenHeightPx] = g->usable_height;
    host_i32[kVersion] = kSchemaVersion;
    int32_t flags = 0;
    if (in->quit) flags |= kFlagQuit;
    if (window != nullptr && focused) flags |= kFlagFocused;
    // The flag needs a window as well, whereas the kWindowMinimized lane below follows the input
    // state alone.
    if (window != nullptr && in->minimized) flags |= kFlagMinimized;
    if (resized) flags |= kFlagResized;
    host_i32[kFlags] = flags;
    host_i32[kTickHz] = 0;
    host_i32[kWindowFocused] = focused;
    host_i32[kWindowMinimized] = in->minimized ? 1 : 0;
    host_i32[kNativeWidthPx] = m.native_width;
    host_i32[kNativeHeightPx] = m.native_height;
    host_i32[kDrawableWidthPx] = m.drawable_width;
    host_i32[kDrawableHeightPx] = m.drawable_height;
    host_i32[kDisplayGeneration] = g->display_generation;
    host_i32[kDensityGeneration] = g->density_generation;

    int numkeys = 0;
    const bool* keyboard = SDL_GetKeyboardState(&numkeys);
    for (int32_t k = 0; k < kKeyCount; ++k) {
        const int8_t latch = in->key_latch[k];
        int32_t v = 0;
        // A latch of 0 or 1 overrides the live state: with latch 1 the lane reads 1 even if the
        // key is already up again. Any other value falls through to SDL's array, bounded by
        // numkeys.
        if (latch == 0 || latch == 1) {
            v = latch;
        } else if (keyboard != nullptr && k < numkeys && keyboard[k]) {
            v = 1;
        }
        host_i32[kKeysFirst + k] = v;
    }

    // Every slot is written whatever pointer_count says, and the id is simply the slot number.
    for (int32_t p = 0; p < kPointerCapacity; ++p) {
        const HostPointer& ptr = in->pointers[p];
        host_i32[pointer_i32(p, kPointerId)] = p;
        host_i32[pointer_i32(p, kPointerIsDown)] = ptr.is_down;
        host_i32[pointer_i32(p, kPointerWentDown)] = ptr.went_down;
        host_i32[pointer_i32(p, kPointerWentUp)] = ptr.went_up;
        host_f32[pointer_f32(p, kPointerXLogical)] = ptr.x_logical;
        host_f32[pointer_f32(p, kPointerYLogical)] = ptr.y_logical;
        host_f32[pointer_f32(p, kPointerDxLogical)] = ptr.dx_logical;
        host_f32[pointer_f32(p, kPointerDyLogical)] = ptr.dy_logical;
        host_f32[pointer_f32(p, kPointerXNormalized)] = ptr.x_normalized;
        host_f32[pointer_f32(p, kPointerYNormalized)] = ptr.y_normalized;
    }
    host_f32[kContentScale] = m.scale;
    host_f32[kRasterScale] = m.density;
    host_f32[kLogicalWidth] = static_cast<float>(m.logical_width);
    host_f32[kLogicalHeight] = static_cast<float>(m.logical_height);
    host_f32[kSafeX] = m.safe_area.x;
    host_f32[kSafeY] = m.safe_area.y;
    host_f32[kSafeWidth] = m.safe_area.w;
    host_f32[kSafeHeight] = m.safe_area.h;
    host_f32[kAvailableWidth] = static_cast<float>(g->usable_width);
    host_f32[kAvailableHeight] = static_cast<float>(g->usable_height);

    // Adding as unsigned avoids signed overflow at INT32_MAX. The lane already holds the value
    // from before the increment, which is the tick the trace prints.
    in->frame_counter = static_cast<int32_t>(static_cast<uint32_t>(in->frame_counter) + 1u);
    trace_input(host_i32, host_f32);
}
