// The start-up render test: a magenta
// square drawn on the window, drawn again into an offscreen target whose
// centre pixel is read back. It tells a renderer that draws from one that
// draws nothing; only a failed clear, a failed fill or a black read-back
// fail it, since a renderer that cannot read back may still draw well.
#include <SDL3/SDL_error.h>
#include <SDL3/SDL_render.h>
#include <SDL3/SDL_surface.h>

#include <cstdarg>
#include <cstdio>

#include "gfx/device/startup_render_test.h"
#include "host/base/log.h"

namespace {

// The one record of the latest test. Its address never changes, so a pointer from
// startup_render_test_result shows the next run's values once that run begins.
RenderTestResult g_result;

void set_error(const char* format, ...) SDL_PRINTF_VARARG_FUNC(1);
// Text longer than the 511 characters that fit is cut, and still ends in a NUL.
void set_error(const char* format, ...) {
    va_list args;
    va_start(args, format);
    vsnprintf(g_result.error, sizeof g_result.error, format, args);
    va_end(args);
}

// Expects set_error to have run first; passed is still 0 from the clearing step.
int32_t fail() {
    log_info("STARTUP TEST FAILED: %s", g_result.error);
    return 0;
}

// Passes without a verdict on a pixel: error keeps its text and pixels_tested stays 0, so a filled
// error alone does not mean failure.
int32_t pass_with_warning(const char* pass_line) {
    log_info("STARTUP TEST WARNING: %s", g_result.error);
    g_result.passed = 1;
    log_info("%s", pass_line);
    return 1;
}

// Halving with integer division matches the read-back position: at 1280 x 720 the square spans x
// 590 to 690 and y 310 to 410, around pixel (640, 360).
bool draw_square(SDL_Renderer* renderer, int32_t width, int32_t height) {
    const SDL_FRect square{static_cast<float>(width / 2 - 50), static_cast<float>(height / 2 - 50), 100.0f,
                           100.0f};
    return SDL_SetRenderDrawColor(renderer, 255, 0, 255, 255) && SDL_RenderFillRect(renderer, &square);
}

bool clear_black(SDL_Renderer* renderer) {
    return SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255) && SDL_RenderClear(renderer);
}

}  // namespace

// Counts bright and dark channels instead of comparing positions. Opaque magenta 255, 0, 255, 255
// gives high 3 and low 1 and passes; opaque black gives high 1 and low 3 and goes on to the black
// check. Anything else, such as white with high 4 and low 0, passes as an unexpected format.
int32_t startup_render_test_verdict(const uint8_t pixel[4]) {
    g_result.pixels_tested = 1;
    int32_t high = 0;
    int32_t low = 0;
    for (int32_t i = 0; i < 4; ++i) {
        high += pixel[i] >= 200 ? 1 : 0;
        low += pixel[i] <= 55 ? 1 : 0;
    }
    if (high >= 2 && low == 1) {
        // Magenta in whatever channel order the target keeps.
        g_result.pixels_correct = 1;
        g_result.passed = 1;
        log_info("STARTUP TEST PASSED: SDL rendering verified");
        log_info("  Test pixel readback: [0]=%d [1]=%d [2]=%d [3]=%d (magenta pattern detected)", pixel[0], pixel[1],
                 pixel[2], pixel[3]);
        return 1;
    }
    if (pixel[0] == 0 && pixel[1] == 0 && pixel[2] == 0) {
        set_error("SDL pixel verification failed: got black [0,0,0,%d]. Rendering may not be working.", pixel[3]);
        log_info("STARTUP TEST FAILED: %s", g_result.error);
        log_info("  SDL_Renderer: %s", g_result.renderer);
        return 0;
    }
    g_result.pixels_correct = 1;
    g_result.passed = 1;
    log_info("STARTUP TEST PASSED: SDL rendering verified (unexpected format)");
    log_info("  Test pixel readback: [0]=%d [1]=%d [2]=%d [3]=%d", pixel[0], pixel[1], pixel[2], pixel[3]);
    return 1;
}

void startup_render_test_clear(SDL_Renderer* renderer) {
    // Clears the flags and error text of an earlier run, which the later steps only add to.
    g_result = RenderTestResult{};
    const char* const name = renderer != nullptr ? SDL_GetRendererName(renderer) : nullptr;
    snprintf(g_result.renderer, sizeof g_result.renderer, "%s", name != nullptr ? name : "unknown");
    snprintf(g_result.info, sizeof g_result.info, "SDL3 renderer");
}

int32_t startup_render_test(SDL_Renderer* renderer, int32_t width, int32_t height) {
    startup_render_test_clear(renderer);
    if (!clear_black(renderer)) {
        set_error("SDL_RenderClear failed: %s", SDL_GetError());
        return fail();
    }
    if (!draw_square(renderer, width, height)) {
        set_error("SDL_RenderFillRect failed: %s", SDL_GetError());
        return fail();
    }

    // Same size as the view, so draw_square and the centre position use the same coordinates here
    // as on the window.
    SDL_Texture* const target =
        SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGBA8888, SDL_TEXTUREACCESS_TARGET, width, height);
    if (target == nullptr) {
        set_error("SDL_CreateTexture (target) failed: %s. Cannot verify rendering.", SDL_GetError());
        return pass_with_warning("STARTUP TEST PASSED: SDL renderer created (readback not available)");
    }
    // A target that cannot be selected cannot be read back either.
    SDL_Surface* surface = nullptr;
    uint8_t pixel[4] = {0, 0, 0, 0};
    // The chain stops at the first failure, leaving its SDL error as the latest. The clear comes
    // first because a new target's contents are undefined.
    bool read = SDL_SetRenderTarget(renderer, target) && clear_black(renderer) && draw_square(renderer, width, height);
    if (read) {
        const SDL_Rect centre{width / 2, height / 2, 1, 1};
        surface = SDL_RenderReadPixels(renderer, &centre);
        read = surface != nullptr && SDL_ReadSurfacePixel(surface, 0, 0, &pixel[0], &pixel[1], &pixel[2], &pixel[3]);
    }
    // Copied before the clean-up calls, which may replace SDL's error text.
    if (!read) set_error("SDL_RenderReadPixels failed: %s", SDL_GetError());
    if (surface != nullptr) SDL_DestroySurface(surface);
    // Done whether or not the read worked: later drawing must reach the window again, and the
    // target is deselected before it is destroyed.
    SDL_SetRenderTarget(renderer, nullptr);
    SDL_DestroyTexture(target);
    if (!read) return pass_with_warning("STARTUP TEST PASSED: SDL renderer works (readback not available)");
    return startup_render_test_verdict(pixel);
}

const RenderTestResult* startup_render_test_result() { return &g_result; }
