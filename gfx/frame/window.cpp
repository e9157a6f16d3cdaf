#include "gfx/frame/window.h"

#include <SDL3/SDL_events.h>
#include <SDL3/SDL_hints.h>
#include <SDL3/SDL_init.h>
#include <SDL3/SDL_log.h>
#include <SDL3/SDL_render.h>
#include <SDL3/SDL_stdinc.h>
#include <SDL3/SDL_video.h>

#include <cstdio>
#include <cstring>

#if defined(_WIN32)
#include <windows.h>
#endif

#include "gfx/device/display_metrics.h"
#include "gfx/device/gfx_state.h"
#include "gfx/device/loading_screen.h"
#include "gfx/frame/perf_timing.h"
#include "gfx/frame/presentation.h"
#include "gfx/admission/provenance.h"
#include "gfx/device/startup_render_test.h"
#include "gfx/drawing/sprite_batch.h"
#include "gfx/frame/frame_submit.h"
#include "gfx/sprites/asset_watch.h"
#include "gfx/sprites/atlas.h"
#include "gfx/sprites/sprites.h"
#include "gfx/text/cached_text.h"
#include "gfx/text/fonts.h"
#include "gfx/admission/env_integer.h"
#include "host/base/input_state.h"
#include "host/base/log.h"

namespace {

// The largest recording width or height.
constexpr int32_t kRecordingSizeMax = 8192;

enum WatchSwitch : int32_t { WATCH_UNDECIDED = 0, WATCH_ON = 1, WATCH_OFF = 2 };

// Process-wide: the console is handled at most once, even across a
// shutdown and a second start-up; the watch switch is decided once.
int32_t g_console_handled = 0;
int32_t g_watch_switch = WATCH_UNDECIDED;
int32_t g_watch_running = 0;

const char* env(const char* name) { return SDL_getenv_unsafe(name); }

int32_t env_not_zero(const char* name) { return gfx_env_not_zero(env(name)); }

// Minimises the console or terminal that launched the program. Only
// Windows has such a facility here; elsewhere nothing is done (standard
// error carries the log, so no escape sequence may be written to it).
void minimize_console() {
#if defined(_WIN32)
    HWND console = GetConsoleWindow();
    if (console == nullptr) return;
    HWND root = GetAncestor(console, GA_ROOTOWNER);
    if (root != nullptr && IsWindowVisible(root)) {
        ShowWindow(root, SW_FORCEMINIMIZE);
        return;
    }
    HANDLE out = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                             nullptr, OPEN_EXISTING, 0, nullptr);
    if (out == INVALID_HANDLE_VALUE) return;
    DWORD mode = 0;
    if (GetConsoleMode(out, &mode) && SetConsoleMode(out, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING)) {
        DWORD written = 0;
        WriteConsoleA(out, "\x1b[2t", 4, &written, nullptr);
        SetConsoleMode(out, mode);
    }
    CloseHandle(out);
#endif
}

void write_render_test_report(const RenderTestResult* r) {
    fprintf(stderr, "\n");
    fprintf(stderr, "=== KAVRIN GRAPHICS STARTUP TEST FAILED ===\n");
    fprintf(stderr, "Error: %s\n", r->error);
    fprintf(stderr, "\n");
    fprintf(stderr, "Diagnostics:\n");
    fprintf(stderr, "  Mode: SDL Renderer\n");
    fprintf(stderr, "  Renderer: %s\n", r->renderer);
    fprintf(stderr, "  Info: %s\n", r->info);
    fprintf(stderr, "  Pixels Tested: %d\n", r->pixels_tested);
    fprintf(stderr, "  Pixels Correct: %d\n", r->pixels_correct);
    fprintf(stderr, "\n");
    fprintf(stderr, "Possible causes:\n");
    fprintf(stderr, "  - Running in a headless environment without display\n");
    fprintf(stderr, "  - GPU driver not properly installed\n");
    fprintf(stderr, "  - Remote desktop or virtual machine without GPU passthrough\n");
    fprintf(stderr, "  - Incompatible graphics hardware\n");
    fprintf(stderr, "\n");
    fprintf(stderr, "To disable this test, unset: KAVRIN_RUN_RENDER_TEST (or set to 0)\n");
    fprintf(stderr, "================================================\n");
    fprintf(stderr, "\n");
    fflush(stderr);
}

void destroy_window_and_quit(GfxState* g) {
    if (g->renderer != nullptr) SDL_DestroyRenderer(g->renderer);
    if (g->window != nullptr) SDL_DestroyWindow(g->window);
    g->renderer = nullptr;
    g->window = nullptr;
    g->restore_state = RESTORE_NOT_INITIALIZED;
    g->surface_generation = 0;
    g->renderer_generation = 0;
    g->drawing_allowed = 0;
    SDL_Quit();
}

void read_recording_presentation(PresentationState* p) {
    int32_t w = 0;
    int32_t h = 0;
    int32_t fps = 0;
    if (!env_not_zero("KAVRIN_RECORDING_PRESENTATION")) return;
    if (!gfx_env_positive_int(env("KAVRIN_RECORDING_WIDTH"), &w)) return;
    if (!gfx_env_positive_int(env("KAVRIN_RECORDING_HEIGHT"), &h)) return;
    if (!gfx_env_positive_int(env("KAVRIN_RECORDING_FPS"), &fps)) return;
    // Every capture holds a few copies of the whole picture in memory, so a
    // size beyond what a real capture uses is refused rather than tried.
    const struct {
        const char* name;
        int32_t value;
    } sizes[] = {{"KAVRIN_RECORDING_WIDTH", w}, {"KAVRIN_RECORDING_HEIGHT", h}};
    for (const auto& size : sizes) {
        if (size.value > kRecordingSizeMax) {
            log_info("Kavrin recording presentation refused: %s=%d is above %d; the normal presentation is used",
                     size.name, size.value, kRecordingSizeMax);
            return;
        }
    }
    p->recording = 1;
    p->recording_width = w;
    p->recording_height = h;
    p->recording_fps = fps;
    log_info("Kavrin recording presentation: hidden=1 logical=%dx%d physical=%dx%d fps=%u", w, h, w, h,
             static_cast<unsigned>(fps));
}

void read_screenshot_request(ScreenshotRequest* s) {
    const char* path = env("KAVRIN_SCREENSHOT_ONCE");
    if (path == nullptr || path[0] == '\0') return;
    // A path is never cut: a shorter one would name another file, and
    // perhaps another format. The request stays, so its one attempt fails
    // and a run that asked to stop after it still stops.
    const size_t length = strlen(path);
    if (length >= sizeof s->path) {
        log_info("Kavrin screenshot path refused: %zu bytes, more than %zu; no screenshot is written", length,
                 sizeof s->path - 1);
        s->path_refused = 1;
    } else {
        memcpy(s->path, path, length + 1);
    }
    const char* exit_after = env("KAVRIN_EXIT_AFTER_SCREENSHOT");
    s->exit_after = exit_after != nullptr && exit_after[0] == '1';
    int32_t frame = 0;
    const char* frame_text = env("KAVRIN_SCREENSHOT_FRAME");
    if (gfx_env_positive_int(frame_text, &frame)) s->frame = frame;
}

void start_asset_watch() {
    if (g_watch_switch == WATCH_UNDECIDED) {
        g_watch_switch = gfx_asset_watch_wanted(env("KAVRIN_GFX_WATCH_ASSETS"), env("KAVRIN_DEV")) ? WATCH_ON
                                                                                                  : WATCH_OFF;
    }
    if (g_watch_switch == WATCH_ON && !g_watch_running) g_watch_running = gfx_asset_watch_start();
}

}  // namespace

int32_t gfx_asset_watch_wanted(const char* watch_assets, const char* dev) {
    if (watch_assets != nullptr && watch_assets[0] != '\0') return watch_assets[0] == '1';
    return dev != nullptr && dev[0] == '1';
}

const char* gfx_window_surface_acceleration(const char* hint) {
    return hint == nullptr || hint[0] == '\0' ? "0" : nullptr;
}

int32_t gfx_init(int32_t width, int32_t height, const char* title) {
    GfxState* g = gfx_state();
    SDL_SetLogOutputFunction(log_output_stderr, nullptr);
    SDL_SetLogPriorities(SDL_LOG_PRIORITY_INFO);
    gfx_log_provenance();
    if (!SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS)) {
        log_info("SDL_Init failed: %s", SDL_GetError());
        return 0;
    }

    PresentationState* p = &g->presentation;
    *p = PresentationState{};
    g->screenshot = ScreenshotRequest{};
    g->screenshot.frame = 1;
    g->presented_frames = 0;
    gfx_presentation_requests_reset();

    read_recording_presentation(p);
    const int32_t recording = p->recording;
    const int32_t pw = recording ? p->recording_width : width;
    const int32_t ph = recording ? p->recording_height : height;
    read_screenshot_request(&g->screenshot);

    p->logical_width = pw;
    p->logical_height = ph;
    p->window_width = pw;
    p->window_height = ph;
    p->drawable_width = pw;
    p->drawable_height = ph;
    p->density_value = 1.0f;
    g->density_ratio = GfxRatio{0, 0};
    g->sprite_raster_ratio = GfxRatio{0, 0};
    g->font_raster_ratio = GfxRatio{0, 0};

    SDL_WindowFlags flags = SDL_WINDOW_HIGH_PIXEL_DENSITY;
    flags |= recording ? SDL_WINDOW_HIDDEN : SDL_WINDOW_RESIZABLE;
    if (env_not_zero("KAVRIN_WINDOW_HIDDEN")) flags |= SDL_WINDOW_HIDDEN;
    int32_t window_w = pw;
    int32_t window_h = ph;
    if (!recording) {
        flags |= SDL_WINDOW_MAXIMIZED;
        window_w = gfx_raster_size_for_scale(pw, 1.0f);
        window_h = gfx_raster_size_for_scale(ph, 1.0f);
    }
    // SDL's 2D renderers never test depth, so an OpenGL window needs no
    // depth buffer; without one Mesa's CPU rasteriser neither clears it
    // every frame nor leaves its rectangle path for the general one.
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
    g->window = SDL_CreateWindow(title != nullptr ? title : "Kavrin", window_w, window_h, flags);
    if (g->window == nullptr) {
        log_info("SDL_CreateWindow failed: %s", SDL_GetError());
        SDL_Quit();
        return 0;
    }
    if (!(flags & SDL_WINDOW_HIDDEN) && !g_console_handled) {
        g_console_handled = 1;
        const char* console = env("KAVRIN_CONSOLE_START_MINIMIZED");
        if (console == nullptr || strcmp(console, "0") != 0) minimize_console();
    }
    if (!recording) SDL_SetWindowPosition(g->window, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
    if (env_not_zero("KAVRIN_WINDOW_START_MINIMIZED")) SDL_MinimizeWindow(g->window);

    // The software renderer shows its picture through the window surface,
    // which SDL would otherwise build on a hidden renderer of its own (on any
    // video driver, the offscreen and dummy ones included): without a GPU a
    // second rasteriser converting and presenting every frame, at several
    // times the cost of the frame's own copy. The video driver's own surface
    // shows the same pixels. A choice made in the environment stands.
    if (gfx_window_surface_acceleration(SDL_GetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION)) != nullptr) {
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    }
    g->renderer = SDL_CreateRenderer(g->window, nullptr);
    if (g->renderer == nullptr) {
        log_info("SDL_CreateRenderer failed: %s", SDL_GetError());
        destroy_window_and_quit(g);
        return 0;
    }
    if (!SDL_SetRenderVSync(g->renderer, recording ? 0 : 1)) {
        log_info("SDL_SetRenderVSync failed (recording=%d): %s", recording, SDL_GetError());
    }
    // Textures sample linearly: SDL's default texture scale mode.
    SDL_SetRenderLogicalPresentation(g->renderer, pw, ph, SDL_LOGICAL_PRESENTATION_LETTERBOX);
    const char* name = SDL_GetRendererName(g->renderer);
    log_info("Kavrin graphics initialized (SDL renderer): %dx%d name=%s", pw, ph, name != nullptr ? name : "?");

    gfx_update_display_metrics();
    host_input_state()->minimized = (SDL_GetWindowFlags(g->window) & SDL_WINDOW_MINIMIZED) != 0 ? 1 : 0;

    g->surface_generation = 1;
    g->renderer_generation = 1;
    g->restore_state = RESTORE_READY;
    g->saved_restore_state = RESTORE_READY;
    g->restore_reason = RESTORE_REASON_NONE;
    g->drawing_allowed = 1;

    SDL_PumpEvents();
    gfx_show_loading_screen();
    log_info("Kavrin display metrics: logical=%dx%d native=%dx%d drawable=%dx%d scale=%.3f display_scale=%.3f "
             "display_generation=%d density_generation=%d",
             p->logical_width, p->logical_height, p->window_width, p->window_height, p->drawable_width,
             p->drawable_height, static_cast<double>(p->density_value), 1.0, g->display_generation,
             g->density_generation);
    host_input_reset();

    const char* skip = env("KAVRIN_SKIP_RENDER_TEST");
    if (env_not_zero("KAVRIN_RUN_RENDER_TEST") && !gfx_env_not_zero(skip)) {
        if (!startup_render_test(g->renderer, pw, ph)) {
            write_render_test_report(startup_render_test_result());
            destroy_window_and_quit(g);
            return 0;
        }
        SDL_SetRenderDrawColor(g->renderer, 0, 0, 0, 255);
        SDL_RenderClear(g->renderer);
    }
    start_asset_watch();
    return 1;
}

void gfx_shutdown() {
    GfxState* g = gfx_state();
    if (g_watch_running) {
        gfx_asset_watch_stop();
        g_watch_running = 0;
    }
    gfx_sprites_release_all();
    gfx_atlas_release_all();
    gfx_draw_state_clear();
    gfx_fonts_release_all();
    gfx_clear_text_cache();
    if (g->renderer != nullptr) SDL_DestroyRenderer(g->renderer);
    if (g->window != nullptr) SDL_DestroyWindow(g->window);
    g->renderer = nullptr;
    g->window = nullptr;
    SDL_Quit();

    g->usable_width = 0;
    g->usable_height = 0;
    g->surface_generation = 0;
    g->renderer_generation = 0;
    g->restore_state = RESTORE_NOT_INITIALIZED;
    g->saved_restore_state = RESTORE_NOT_INITIALIZED;
    g->restore_reason = RESTORE_REASON_NONE;
    g->presented_frames = 0;
    g->drawing_allowed = 0;
    host_input_state()->minimized = 0;
    gfx_perf_timing_stop();
    gfx_frame_state_reset();
    log_info("Kavrin graphics shutdown");
}
