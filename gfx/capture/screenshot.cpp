/*
 * Reads the current render target back through SDL and hands it to the image writers.
 * gfx_capture_screenshot checks the window, drawable size and path, then switches off logical
 * presentation around the read-back when recording. read_back_and_write converts the pixels to the
 * writers' byte order, and write_surface packs the rows tightly before choosing PNG or BMP. Each
 * step reports failure as 0, and the surfaces and the packed block are freed on the way out.
 */
#include "gfx/capture/screenshot.h"

#include <SDL3/SDL_render.h>
#include <SDL3/SDL_surface.h>

#include <cstdlib>
#include <cstring>

#include "gfx/admission/asset_paths.h"
#include "gfx/device/gfx_state.h"
#include "gfx/capture/image_write.h"
#include "host/base/log.h"

namespace {

constexpr int32_t kResolvedPathMax = 1024;

bool is_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool is_separator(char c) { return c == '/' || c == '\\'; }

// The converted read-back as one block of exactly 4 x width bytes per row
// (the surface's pitch dropped) written to the file; 0 on any failure.
int32_t write_surface(const SDL_Surface* surface, const char* path, int32_t png) {
    if (surface == nullptr || surface->w <= 0 || surface->h <= 0 || surface->pixels == nullptr) return 0;
    const size_t row = static_cast<size_t>(surface->w) * 4;
    const size_t rows = static_cast<size_t>(surface->h);
    // Tests the product by division before malloc, so row * rows cannot wrap to a small
    // allocation. row is not zero because the width was checked above.
    if (rows > SIZE_MAX / row) return 0;
    uint8_t* const block = static_cast<uint8_t*>(malloc(row * rows));
    if (block == nullptr) return 0;
    const uint8_t* src = static_cast<const uint8_t*>(surface->pixels);
    for (size_t y = 0; y < rows; ++y) {
        // The pitch may be larger than the row, so the source steps by pitch and the copy by row.
        memcpy(block + y * row, src + y * static_cast<size_t>(surface->pitch), row);
    }
    const int32_t ok = png ? png_write_rgba(path, surface->w, surface->h, block)
                           : bmp_write_bgra(path, surface->w, surface->h, block);
    free(block);
    return ok;
}

int32_t read_back_and_write(SDL_Renderer* renderer, const char* path, int32_t png) {
    SDL_Surface* const read = SDL_RenderReadPixels(renderer, nullptr);
    // ARGB8888 lies in memory as B, G, R, A, the writers' pixel order.
    SDL_Surface* const converted = read != nullptr ? SDL_ConvertSurface(read, SDL_PIXELFORMAT_ARGB8888) : nullptr;
    int32_t ok = 0;
    const PresentationState* const p = gfx_presentation();
    // While recording, a frame of the wrong size is logged and not written. A null surface skips
    // this branch and fails inside write_surface.
    if (p->recording && converted != nullptr &&
        (converted->w != p->recording_width || converted->h != p->recording_height)) {
        log_info("recording readback dimensions mismatch: got=%dx%d expected=%dx%d", converted->w, converted->h,
                 p->recording_width, p->recording_height);
    } else {
        ok = write_surface(converted, path, png);
    }
    // SDL accepts null here, so a failed read or conversion needs no separate path.
    SDL_DestroySurface(converted);
    SDL_DestroySurface(read);
    return ok;
}

}  // namespace

int32_t gfx_path_is_absolute(const char* path) {
    if (path == nullptr) return 0;
    if (is_separator(path[0])) return 1;
    // Each test guards the next read, so a short string stops at its terminator. "C:/a" is
    // absolute, while "C:a" is not.
    return is_letter(path[0]) && path[1] == ':' && is_separator(path[2]) ? 1 : 0;
}

int32_t gfx_capture_screenshot(const char* path, int32_t png) {
    if (path == nullptr || path[0] == '\0' || gfx_window() == nullptr) return 0;
    const DisplayMetrics* const m = gfx_display_metrics();
    if (m->drawable_width <= 0 || m->drawable_height <= 0) return 0;
    // Declared at function scope because path may point into it until the file is written.
    char resolved[kResolvedPathMax];
    if (!gfx_path_is_absolute(path)) {
        if (!gfx_resolve_asset_path(path, resolved, kResolvedPathMax)) return 0;
        path = resolved;
    }
    SDL_Renderer* const renderer = gfx_renderer();
    // Checked before the presentation is changed, so the early returns have nothing to restore.
    if (renderer == nullptr) return 0;

    const PresentationState* const p = gfx_presentation();
    // The recording presentation reads the whole target pixel for pixel.
    if (p->recording) SDL_SetRenderLogicalPresentation(renderer, 0, 0, SDL_LOGICAL_PRESENTATION_DISABLED);
    const int32_t ok = read_back_and_write(renderer, path, png);
    // Restored whatever the outcome, so a failed capture leaves the frame's
    // presentation as it was.
    if (p->recording) {
        SDL_SetRenderLogicalPresentation(renderer, p->logical_width, p->logical_height,
                                         SDL_LOGICAL_PRESENTATION_LETTERBOX);
    }
    return ok;
}
