/*
 * Carries out the game's window requests and keeps the logical size, the window and the display
 * metrics in step. A request with a new sequence is routed by its first set flag to a fullscreen
 * switch, a resize, a maximise or a change of logical size alone. The window paths change the
 * window first and measure afterwards, since the metrics and the log lines must describe the
 * result. While recording, the window itself is left alone and just the logical presentation and
 * the metrics are refreshed.
 */
#include "gfx/frame/presentation.h"

#include <SDL3/SDL_rect.h>
#include <SDL3/SDL_video.h>

#include "gfx/device/display_metrics.h"
#include "gfx/device/gfx_state.h"
#include "gfx/sprites/sprites.h"
#include "gfx/text/fonts.h"
#include "host/base/input_state.h"
#include "host/base/log.h"

namespace {

// The separate flag is needed because any sequence number, 0 included, can be the first one read.
struct RequestMemory {
    int32_t seen;      // 1 once any sequence was read
    int32_t last_seq;
};

RequestMemory g_requests;

void apply_logical_presentation() {
    GfxState* g = gfx_state();
    if (g->renderer != nullptr) {
        SDL_SetRenderLogicalPresentation(g->renderer, g->presentation.logical_width,
                                         g->presentation.logical_height, SDL_LOGICAL_PRESENTATION_LETTERBOX);
    }
}

// Stores the size and notifies the input side, but neither measures nor touches the renderer; that
// is left to the callers.
void set_logical_size(int32_t width, int32_t height) {
    PresentationState* p = &gfx_state()->presentation;
    p->logical_width = width;
    p->logical_height = height;
    host_input_set_presentation_changed();
}

void log_windowed_presentation() {
    const GfxState* g = gfx_state();
    const PresentationState& p = g->presentation;
    log_info("Kavrin window presentation: mode=windowed logical=%dx%d native=%dx%d drawable=%dx%d "
             "display_scale=%.3f display_generation=%d density_generation=%d",
             p.logical_width, p.logical_height, p.window_width, p.window_height, p.drawable_width,
             p.drawable_height, 1.0, g->display_generation, g->density_generation);
}

}  // namespace

void gfx_update_display_metrics() {
    const int32_t changes = gfx_measure_display_metrics();
    // The change bits are tested independently, so one measurement can mark both sprites and
    // fonts.
    if (changes & DISPLAY_CHANGE_SPRITE_RASTER) gfx_sprites_mark_dirty();
    if (changes & DISPLAY_CHANGE_FONT_RASTER) gfx_fonts_mark_rebuild();
}

void gfx_presentation_requests_reset() { g_requests = RequestMemory{}; }

void gfx_apply_presentation_request(const HostRequest* request) {
    if (request == nullptr) return;
    if (!g_requests.seen) {
        g_requests.seen = 1;
        g_requests.last_seq = request->seq;
        return;
    }
    // Tests for a different number, not a larger one, so a sequence that wraps or restarts lower
    // still counts as new. With 7, 7, 8 the first is remembered, the second ignored and the third
    // acted on.
    if (request->seq == g_requests.last_seq) return;
    // Recorded before acting, so a request that fails is not tried again on the next call.
    g_requests.last_seq = request->seq;

    GfxState* g = gfx_state();
    SDL_Window* window = g->window;
    const int32_t flags = request->flags;
    const int32_t w = request->window_w_px;
    const int32_t h = request->window_h_px;
    if (flags & HOST_REQUEST_WINDOWED) {
        if (window == nullptr) return;
        if (g->presentation.recording) {
            gfx_update_display_metrics();
        } else if (SDL_SetWindowFullscreen(window, false)) {
            gfx_update_display_metrics();
            log_info("Kavrin window presentation: mode=%s", "windowed");
        }
        // Runs even when leaving fullscreen failed; gfx_resize_window checks the window's state
        // itself before sizing it.
        gfx_resize_window(w, h);
    } else if (flags & HOST_REQUEST_FULLSCREEN) {
        if (window == nullptr) return;
        if (g->presentation.recording) {
            gfx_update_display_metrics();
        } else if (SDL_SetWindowFullscreen(window, true)) {
            gfx_update_display_metrics();
            log_info("Kavrin window presentation: mode=%s", "fullscreen");
        }
    } else if (flags & HOST_REQUEST_LOGICAL_MAXIMIZE) {
        // The size is optional here: without a valid one the window is still maximised and the
        // logical size stays as it was.
        if (w >= 1 && h >= 1) set_logical_size(w, h);
        gfx_maximize_window(1);
    } else if (flags & HOST_REQUEST_LOGICAL_ONLY) {
        if (w > 0 && h > 0) {
            set_logical_size(w, h);
            gfx_update_display_metrics();
        }
    }
}

int32_t gfx_maximize_window(int32_t maximize) {
    GfxState* g = gfx_state();
    SDL_Window* window = g->window;
    if (window == nullptr) return 0;
    if (g->presentation.recording) {
        apply_logical_presentation();
        gfx_update_display_metrics();
        return 1;
    }
    if (!SDL_SetWindowFullscreen(window, false)) return 0;
    if (!(maximize ? SDL_MaximizeWindow(window) : SDL_RestoreWindow(window))) return 0;
    // SDL may apply window changes asynchronously. Waiting here lets the measurement and the size
    // query below see the settled window.
    SDL_SyncWindow(window);
    gfx_update_display_metrics();

    const SDL_DisplayID display = SDL_GetDisplayForWindow(window);
    int ww = 0;
    int wh = 0;
    SDL_GetWindowSize(window, &ww, &wh);
    int top = 0;
    int left = 0;
    int bottom = 0;
    int right = 0;
    // Border sizes are not available everywhere; zeros make the logged bounds equal the window
    // size.
    if (!SDL_GetWindowBordersSize(window, &top, &left, &bottom, &right)) {
        top = left = bottom = right = 0;
    }
    SDL_Rect usable;
    // Serves the log line alone: if the usable bounds cannot be read, the call still reports
    // success.
    if (display != 0 && SDL_GetDisplayUsableBounds(display, &usable)) {
        const PresentationState& p = g->presentation;
        log_info("Kavrin window presentation: mode=%s logical=%dx%d native=%dx%d drawable=%dx%d "
                 "bounds=%dx%d usable=%dx%d display_scale=%.3f display_generation=%d density_generation=%d",
                 maximize ? "maximized" : "windowed", p.logical_width, p.logical_height, ww, wh,
                 p.drawable_width, p.drawable_height, left + ww + right, top + wh + bottom, usable.w,
                 usable.h, 1.0, g->display_generation, g->density_generation);
    }
    return 1;
}

void gfx_resize_window(int32_t width, int32_t height) {
    GfxState* g = gfx_state();
    SDL_Window* window = g->window;
    if (window == nullptr || width < 1 || height < 1) return;
    // Comes before the recording branch, which applies the stored logical size to the renderer.
    set_logical_size(width, height);
    if (g->presentation.recording) {
        apply_logical_presentation();
        gfx_update_display_metrics();
        return;
    }
    const SDL_WindowFlags flags = SDL_GetWindowFlags(window);
    // A minimised or maximised window is restored first, so that the size set below applies to a
    // normal window.
    if (flags & (SDL_WINDOW_MINIMIZED | SDL_WINDOW_MAXIMIZED)) {
        SDL_RestoreWindow(window);
        SDL_SyncWindow(window);
    }
    // The flags are read again because the restore may have changed them. A fullscreen window
    // keeps its size and gets just the new logical size.
    if (!(SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN)) {
        SDL_SetWindowSize(window, gfx_raster_size_for_scale(width, 1.0f), gfx_raster_size_for_scale(height, 1.0f));
        SDL_SyncWindow(window);
    }
    gfx_update_display_metrics();
    log_windowed_presentation();
}
