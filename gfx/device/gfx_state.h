// The process's graphics state: the window, the renderer, the presentation
// and its metrics, the render generations and the per-run settings read at
// start-up. One instance, main thread only; start-up fills it and shutdown
// empties it.
#pragma once

#include <SDL3/SDL_render.h>
#include <SDL3/SDL_video.h>

#include <cstdint>

#include "gfx/device/display_records.h"

struct PresentationState {
    int32_t logical_width;     // logical presentation size: set at start-up, then only by requests
    int32_t logical_height;
    int32_t window_width;      // window size in window coordinates, last positive measurement
    int32_t window_height;
    int32_t drawable_width;    // renderer output pixels, last measured
    int32_t drawable_height;
    float density_value;       // the metrics' density at the last density change; 1.0 at start-up
    int32_t recording;         // 1: the hidden recording presentation
    int32_t recording_width;   // recording size and frame rate, 0 when not recording
    int32_t recording_height;
    int32_t recording_fps;
};

constexpr int32_t kScreenshotPathMax = 1024;  // 1023 bytes and the NUL

struct ScreenshotRequest {
    char path[kScreenshotPathMax];  // empty: no screenshot, unless path_refused
    int32_t path_refused;           // 1: the path was longer than 1023 bytes; its attempt fails
    int32_t frame;                  // presented-frame number to capture (1 by default)
    int32_t exit_after;             // 1: quit after the capture attempt
    int32_t taken;                  // 1 once the one attempt was made
};

enum RenderRestoreState : int32_t {
    RESTORE_NOT_INITIALIZED = 0,
    RESTORE_READY = 1,
    RESTORE_BACKGROUND = 2,
    RESTORE_PENDING = 3,
    RESTORE_RESTORING = 4,
    RESTORE_FAILED = 5,
};

enum RestoreReason : int32_t {
    RESTORE_REASON_NONE = 0,
    RESTORE_REASON_TARGETS_RESET = 1,
    RESTORE_REASON_DEVICE_RESET = 2,
    RESTORE_REASON_BACKGROUND = 3,
    RESTORE_REASON_FOREGROUND = 4,
};

struct GfxState {
    SDL_Window* window;            // null before start-up and after shutdown
    SDL_Renderer* renderer;        // null before start-up and after shutdown
    PresentationState presentation;
    DisplayMetrics metrics;        // last full or cheap computation
    int32_t display_generation;    // advances on every metrics change; never goes back
    int32_t density_generation;    // advances on every density ratio change; never goes back
    GfxRatio density_ratio;        // 0/0 before the first computation
    GfxRatio sprite_raster_ratio;
    GfxRatio font_raster_ratio;
    int32_t usable_width;          // usable display size; 0 after shutdown
    int32_t usable_height;
    ScreenshotRequest screenshot;
    uint64_t presented_frames;     // frames presented since start-up
    uint32_t surface_generation;   // 1 after start-up; advance together on resets, skipping 0
    uint32_t renderer_generation;
    int32_t restore_state;         // RenderRestoreState
    int32_t saved_restore_state;   // the state when the application went to the background
    int32_t restore_reason;        // RestoreReason
    int32_t drawing_allowed;       // 1: the current frame may be drawn
};

GfxState* gfx_state();

SDL_Window* gfx_window();
SDL_Renderer* gfx_renderer();
const DisplayMetrics* gfx_display_metrics();
const PresentationState* gfx_presentation();
int32_t gfx_recording_presentation();

// The log name of a RestoreReason ("none", "targets_reset", ...).
const char* gfx_restore_reason_name(int32_t reason);
