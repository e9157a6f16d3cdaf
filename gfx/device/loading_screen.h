// The host's own picture while the game cannot draw yet: a dot-matrix
// wordmark above the word LOADING, made of plain rectangles so that it
// needs no texture, font or game state.
#pragma once

#include <cstdint>

constexpr int32_t kLoadingRows = 15;
constexpr int32_t kLoadingColumns = 41;

struct LoadingLayout {
    int32_t dot;  // dot size in logical pixels, at least 2
    int32_t x0;   // top-left of the picture; negative when it is wider than the view
    int32_t y0;
};

// Row r of the picture: kLoadingColumns characters, '1' a dot.
const char* gfx_loading_row(int32_t r);
LoadingLayout gfx_loading_layout(int32_t logical_w, int32_t logical_h);

// Draws and presents the picture at once; nothing without a renderer.
void gfx_show_loading_screen();
