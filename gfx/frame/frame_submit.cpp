// The host's side of the render contract, once per frame.
//
// Every way out of a submission (rejected, discarded, undrawable,
// incomplete or presented) leaves the once-per-frame event-pump latch
// cleared, so the next frame pumps events again even while nothing is drawn.
#include "gfx/frame/frame_submit.h"

#include <cmath>

#include "gfx/drawing/frame_draw.h"
#include "gfx/contract/frame_validate.h"
#include "gfx/device/gfx_state.h"
#include "gfx/frame/perf_timing.h"
#include "gfx/frame/present.h"
#include "gfx/frame/render_restore.h"
#include "gfx/contract/render_contract.h"
#include "gfx/drawing/sprite_batch.h"
#include "gfx/sprites/asset_watch.h"
#include "gfx/sprites/sprites.h"
#include "host/base/input_state.h"
#include "host/base/log.h"

namespace {

uint32_t g_logged_failures;  // bit 1 << code once that failure was logged
bool g_trace_logged;

// The input side's pump through its latch; null until the host installs it.
int32_t (*g_frame_pump)() = nullptr;

// Watch poll, event pump (once per frame), the restore check that decides
// whether this frame may be drawn, then the drawing's own preparation.
void prepare_frame() {
    gfx_watch();
    if (g_frame_pump != nullptr) g_frame_pump();
    gfx_state()->drawing_allowed = gfx_restore_resources();
    gfx_prepare_frame();
}

int32_t saturate_i32(double v) {
    if (!std::isfinite(v)) return 0;
    if (v >= 2147483647.0) return INT32_MAX;
    if (v <= -2147483648.0) return INT32_MIN;
    return static_cast<int32_t>(v);
}

void log_rejection(int32_t code, const int32_t* cmd_i32) {
    // Codes outside the table share the top bit, so an unknown failure is
    // also logged once.
    const uint32_t bit = code > 0 && code < 31 ? 1u << code : 1u << 31;
    if ((g_logged_failures & bit) != 0) return;
    g_logged_failures |= bit;
    const GfxState* const g = gfx_state();
    log_info("Kavrin renderer rejected frame: stage=%s failure=%s magic=%d version=%d backend=%s "
             "surface_generation=%u renderer_generation=%u",
             gfx_contract_failure_stage(code), gfx_contract_failure_name(code),
             cmd_i32 != nullptr ? cmd_i32[GFX_HDR_MAGIC] : 0, cmd_i32 != nullptr ? cmd_i32[GFX_HDR_VERSION] : 0,
             "sdl", g->surface_generation, g->renderer_generation);
}

void log_trace_once(const int32_t* cmd_i32, const float* cmd_f32, const uint8_t* cmd_u8,
                    const GfxFrameCounts& n) {
    if (g_trace_logged) return;
    g_trace_logged = true;
    log_info("Kavrin render contract v%d trace=%u flags=%d lines=%d rects=%d sprites=%d text=%d",
             cmd_i32[GFX_HDR_VERSION], gfx_trace_frame(cmd_i32, cmd_f32, cmd_u8), cmd_i32[GFX_HDR_FLAGS],
             n.lines, n.rects, n.instances, n.texts);
}

void end_unpresented() {
    gfx_set_frame_start(0);
    host_frame_end();
}

}  // namespace

void gfx_write_back_header(int32_t* cmd_i32) {
    const GfxState* const g = gfx_state();
    const DisplayMetrics& m = g->metrics;
    cmd_i32[GFX_HDR_LOGICAL_W] = m.logical_width;
    cmd_i32[GFX_HDR_LOGICAL_H] = m.logical_height;
    cmd_i32[GFX_HDR_NATIVE_W] = m.native_width;
    cmd_i32[GFX_HDR_NATIVE_H] = m.native_height;
    cmd_i32[GFX_HDR_DRAWABLE_W] = m.drawable_width;
    cmd_i32[GFX_HDR_DRAWABLE_H] = m.drawable_height;
    cmd_i32[GFX_HDR_SAFE_X] = saturate_i32(std::floor(static_cast<double>(m.safe_area.x)));
    cmd_i32[GFX_HDR_SAFE_Y] = saturate_i32(std::floor(static_cast<double>(m.safe_area.y)));
    cmd_i32[GFX_HDR_SAFE_W] = saturate_i32(std::ceil(static_cast<double>(m.safe_area.w)));
    cmd_i32[GFX_HDR_SAFE_H] = saturate_i32(std::ceil(static_cast<double>(m.safe_area.h)));
    cmd_i32[GFX_HDR_DISPLAY_GENERATION] = g->display_generation;
    cmd_i32[GFX_HDR_DENSITY_GENERATION] = g->density_generation;
}

void gfx_set_frame_pump(int32_t (*pump_once)()) { g_frame_pump = pump_once; }

void gfx_submit_frame(int32_t* cmd_i32, float* cmd_f32, uint8_t* cmd_u8) {
    const uint64_t start = gfx_timing_enabled() ? gfx_timing_counter() : 0;

    const int32_t code = gfx_validate_frame(cmd_i32, cmd_f32);
    if (code != CONTRACT_VALID) {
        log_rejection(code, cmd_i32);
        host_frame_end();
        return;
    }
    const int32_t flags = cmd_i32[GFX_HDR_FLAGS];
    const bool complete = (flags & GFX_FRAME_COMPLETE) != 0;
    if (cmd_i32[GFX_HDR_VERSION] == GFX_CONTRACT_VERSION && !complete) {
        // The writer's discarded frame: the window keeps the last picture.
        prepare_frame();
        end_unpresented();
        return;
    }

    const GfxFrameCounts n = gfx_clamp_frame_counts(cmd_i32);
    log_trace_once(cmd_i32, cmd_f32, cmd_u8, n);
    gfx_write_back_header(cmd_i32);
    gfx_set_frame_start(start);
    GfxFrameStats* const stats = gfx_frame_stats();
    *stats = GfxFrameStats{n.lines, n.rects, n.instances, n.texts, n.lines + n.rects + n.instances + n.texts};

    prepare_frame();
    if (!gfx_state()->drawing_allowed) {
        end_unpresented();
        return;
    }
    gfx_sprites_take_decoded();
    if (n.instances > 0) gfx_sprite_sampling_pass(cmd_i32, cmd_f32, n.instances);
    if ((flags & GFX_FRAME_CLEAR) != 0) {
        gfx_clear_frame(cmd_f32[GFX_F32_CLEAR_BASE + 0], cmd_f32[GFX_F32_CLEAR_BASE + 1],
                        cmd_f32[GFX_F32_CLEAR_BASE + 2], cmd_f32[GFX_F32_CLEAR_BASE + 3]);
    }
    if (n.order == 0) {
        gfx_draw_fixed_order(cmd_i32, cmd_f32, cmd_u8, n);
    } else {
        gfx_draw_ordered(cmd_i32, cmd_f32, cmd_u8, n);
    }
    gfx_clear_clip_stack();
    if (!complete) {
        // A previous-version frame may be drawn without being presented.
        end_unpresented();
        return;
    }
    gfx_draw_perf_hud();
    gfx_present_frame();
}

void gfx_frame_state_reset() {
    g_logged_failures = 0;
    g_trace_logged = false;
}
