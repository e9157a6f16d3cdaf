#include "gfx/frame/present.h"

#include <SDL3/SDL_render.h>
#include <SDL3/SDL_stdinc.h>

#include <cstdlib>
#include <cstring>

#include "gfx/drawing/frame_draw.h"
#include "gfx/device/gfx_state.h"
#include "gfx/frame/perf_timing.h"
#include "gfx/capture/screenshot.h"
#include "host/base/input_state.h"
#include "host/base/log.h"

namespace {

// The capture reads the frame as drawn, overlay included, before it is
// presented. There is one attempt: the frame number is never met again.
void take_screenshot_if_due(GfxState* g) {
    ScreenshotRequest* const s = &g->screenshot;
    const bool requested = s->path[0] != '\0' || s->path_refused;
    if (!requested || s->taken || g->presented_frames + 1 != static_cast<uint64_t>(s->frame)) return;
    if (s->path_refused) {
        log_info("failed to capture screenshot: %s", "(path longer than 1023 bytes)");
    } else if (gfx_capture_screenshot(s->path, gfx_screenshot_is_png(s->path))) {
        s->taken = 1;
        const char* const stage = getenv("KAVRIN_PARITY_CAPTURE_STAGE");
        if (stage != nullptr && stage[0] != '\0') {
            log_info("Kavrin parity capture: stage=%s path=%s frame=%d backend=%s surface_generation=%u "
                     "renderer_generation=%u",
                     stage, s->path, s->frame, "sdl", g->surface_generation, g->renderer_generation);
        }
    } else {
        log_info("failed to capture screenshot: %s", s->path);
    }
    // A capture run stops after its attempt, whether or not it succeeded.
    if (s->exit_after) host_input_request_quit();
}

}  // namespace

int32_t gfx_screenshot_is_png(const char* path) {
    const size_t n = path != nullptr ? strlen(path) : 0;
    return n >= 4 && SDL_strcasecmp(path + n - 4, ".png") == 0 ? 1 : 0;
}

void gfx_present_frame() {
    GfxState* const g = gfx_state();
    take_screenshot_if_due(g);
    SDL_Renderer* const renderer = g->renderer;
    bool presented = false;
    if (gfx_timing_enabled()) {
        const uint64_t t1 = gfx_timing_counter();
        const uint64_t t2 = gfx_timing_counter();
        presented = renderer != nullptr && SDL_RenderPresent(renderer);
        const uint64_t t3 = gfx_timing_counter();
        const uint64_t present_us = gfx_elapsed_us(t2, t3);
        const uint64_t host_us = gfx_elapsed_us(gfx_frame_start(), t1);
        gfx_take_perf_sample(host_us, present_us);
        gfx_set_frame_start(0);
    } else {
        presented = renderer != nullptr && SDL_RenderPresent(renderer);
    }
    // A failed present suppresses drawing until the next frame's restore
    // check.
    g->drawing_allowed = presented ? 1 : 0;
    g->presented_frames += 1;
    gfx_clear_line_queue();
    host_frame_end();
}
