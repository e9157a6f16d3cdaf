// The start-up render test: whether the renderer graphics start-up chose
// draws at all, decided before the first frame.
#pragma once

#include <SDL3/SDL_render.h>

#include <cstdint>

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
