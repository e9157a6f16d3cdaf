/*
 * Paints a picture stored as rows of '0', '1' and blank characters, one filled square per '1', and
 * presents it straight away. The layout function turns the view size into a dot size and a
 * top-left corner; the drawing function reads the logical size from the shared graphics state and
 * needs the window and renderer already there. It leaves its draw colour and blend mode set on the
 * renderer.
 */
#include "gfx/device/loading_screen.h"

#include <cstring>

#include "gfx/device/gfx_state.h"
#include "host/base/log.h"

namespace {

// Each row must be as long as the first, whose length bounds the column loop for all of them.
constexpr const char* kRows[kLoadingRows] = {
    "   10001 01110 10001 11110 11111 10001   ",
    "   10010 10001 10001 10001 00100 11001   ",
    "   10100 10001 10001 10001 00100 10101   ",
    "   11000 11111 10001 11110 00100 10011   ",
    "   10100 10001 10001 10100 00100 10001   ",
    "   10010 10001 01010 10010 00100 10001   ",
    "   10001 10001 00100 10001 11111 10001   ",
    "                                         ",
    "10000 01110 01110 11110 11111 10001 01110",
    "10000 10001 10001 10001 00100 11001 10001",
    "10000 10001 10001 10001 00100 10101 10000",
    "10000 10001 11111 10001 00100 10011 10111",
    "10000 10001 10001 10001 00100 10001 10001",
    "10000 10001 10001 10001 00100 10001 10001",
    "11111 01110 10001 11110 11111 10001 01110",
};

}  // namespace

const char* gfx_loading_row(int32_t r) {
    if (r < 0 || r >= kLoadingRows) return "";
    return kRows[r];
}

// The smaller of the two dot sizes wins, so the picture fits both ways: 1280 x 720 gives 1280 / 49
// = 26 and 720 / 60 = 12, hence dot 12, x0 = (1280 - 492) / 2 = 394 and y0 = (720 - 180) / 2 =
// 270.
LoadingLayout gfx_loading_layout(int32_t w, int32_t h) {
    const int32_t n = static_cast<int32_t>(strlen(kRows[0]));
    const int32_t by_width = w / (n + 8);
    const int32_t by_height = h / 60;
    int32_t d = by_width < by_height ? by_width : by_height;
    if (d < 2) d = 2;
    return LoadingLayout{d, (w - n * d) / 2, (h - kLoadingRows * d) / 2};
}

void gfx_show_loading_screen() {
    GfxState* g = gfx_state();
    SDL_Renderer* r = g->renderer;
    if (g->window == nullptr || r == nullptr) return;
    const int32_t w = g->presentation.logical_width;
    const int32_t h = g->presentation.logical_height;
    const LoadingLayout layout = gfx_loading_layout(w, h);
    const int32_t n = static_cast<int32_t>(strlen(kRows[0]));

    // A render target or clip left from earlier drawing would otherwise keep the dots off the
    // window.
    SDL_SetRenderTarget(r, nullptr);
    SDL_SetRenderLogicalPresentation(r, w, h, SDL_LOGICAL_PRESENTATION_LETTERBOX);
    SDL_SetRenderClipRect(r, nullptr);
    SDL_SetRenderDrawBlendMode(r, SDL_BLENDMODE_NONE);
    SDL_SetRenderDrawColor(r, 15, 20, 28, 255);
    SDL_RenderClear(r);
    SDL_SetRenderDrawColor(r, 66, 153, 225, 255);
    const float d = static_cast<float>(layout.dot);
    for (int32_t row = 0; row < kLoadingRows; ++row) {
        for (int32_t c = 0; c < n; ++c) {
            if (kRows[row][c] != '1') continue;
            const SDL_FRect dot{static_cast<float>(layout.x0 + c * layout.dot),
                                static_cast<float>(layout.y0 + row * layout.dot), d, d};
            SDL_RenderFillRect(r, &dot);
        }
    }
    if (!SDL_RenderPresent(r)) return;
    log_info("Kavrin renderer loading screen presented: backend=%s reason=%s surface_generation=%u "
             "renderer_generation=%u",
             "sdl", gfx_restore_reason_name(g->restore_reason), g->surface_generation, g->renderer_generation);
}
