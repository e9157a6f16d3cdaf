// What graphics start-up, shutdown, the metrics and the event pump call in
// the resource, restore, watch and self-test code, each defined with its own
// subsystem; one header so that start-up and shutdown read in one place.
#pragma once

#include <SDL3/SDL_render.h>

#include <cstdint>

#include "gfx/frame/render_restore.h"

// Asset paths and watch.
void gfx_log_provenance();
// Fixes the asset root and starts the watch thread; 1 when watching runs.
// Failures close what was opened, silently.
int32_t gfx_asset_watch_start();
// Signals the watch to stop, waits for its thread (bounded) and closes it.
void gfx_asset_watch_stop();
// The once-per-frame watch poll.
void gfx_watch();
// An asset path resolved under the asset root into out (capacity bytes):
// 1 with a NUL-terminated path, else 0.
int32_t gfx_resolve_asset_path(const char* path, char* out, int32_t capacity);

// The start-up render test.
struct RenderTestResult {
    int32_t passed;          // 1: the test passed
    int32_t pixels_tested;   // 1 once the centre pixel was read back
    int32_t pixels_correct;  // 1 when that pixel was accepted
    char error[512];         // what went wrong; empty when nothing did
    char renderer[128];      // the renderer's name, or "unknown"
    char info[128];          // "SDL3 renderer"
};
// 1 passed, 0 failed; width and height are the logical presentation size.
int32_t startup_render_test(SDL_Renderer* renderer, int32_t width, int32_t height);
const RenderTestResult* startup_render_test_result();
// The test's first step and its last: the record cleared and named after
// the renderer, and the verdict on the read-back pixel (r, g, b, a).
void startup_render_test_clear(SDL_Renderer* renderer);
int32_t startup_render_test_verdict(const uint8_t pixel[4]);

// Resources released at shutdown, in this order.
void gfx_sprites_release_all();
void gfx_atlas_release_all();
void gfx_draw_state_clear();
void gfx_fonts_release_all();
void gfx_clear_text_cache();
// Per-run switches and once-per-process log latches forgotten at shutdown
// so that a later start-up reads and logs them again.
void gfx_frame_state_reset();

// Density changes.
void gfx_sprites_mark_dirty();
void gfx_fonts_mark_rebuild();

