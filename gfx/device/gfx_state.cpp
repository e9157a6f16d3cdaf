/*
 * Owns the single graphics state and hands out pointers into it, so whatever is written through
 * gfx_state() shows at once in the read-only accessors.
 */
#include "gfx/device/gfx_state.h"

namespace {

// Static storage starts zeroed: no window, no renderer, and density ratios of 0/0.
GfxState g_gfx;

}  // namespace

GfxState* gfx_state() { return &g_gfx; }

SDL_Window* gfx_window() { return g_gfx.window; }

SDL_Renderer* gfx_renderer() { return g_gfx.renderer; }

const DisplayMetrics* gfx_display_metrics() { return &g_gfx.metrics; }

const PresentationState* gfx_presentation() { return &g_gfx.presentation; }

int32_t gfx_recording_presentation() { return g_gfx.presentation.recording; }

const char* gfx_restore_reason_name(int32_t reason) {
    switch (reason) {
        case RESTORE_REASON_TARGETS_RESET: return "targets_reset";
        case RESTORE_REASON_DEVICE_RESET: return "device_reset";
        case RESTORE_REASON_BACKGROUND: return "background";
        case RESTORE_REASON_FOREGROUND: return "foreground";
        default: return "none";
    }
}
