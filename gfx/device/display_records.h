// The records of where the logical picture lies in the window: the device
// state keeps the last ones measured, and gfx/device/display_metrics.h
// computes and measures them from the state, so they stand apart from both.
#pragma once

#include <cstdint>

struct GfxRectF {
    float x;
    float y;
    float w;
    float h;
};

struct DisplayMetrics {
    int32_t logical_width;    // logical presentation size, at least 1
    int32_t logical_height;
    int32_t native_width;     // window size in window coordinates (the logical size when not positive)
    int32_t native_height;
    int32_t drawable_width;   // renderer output pixels (the native size when not positive)
    int32_t drawable_height;
    GfxRectF native_fit;      // letterbox of the logical size in the window, window coordinates
    GfxRectF drawable_fit;    // letterbox of the logical size in the output, pixels
    GfxRectF safe_area;       // the window's safe area in logical units
    float scale;              // drawable fit over logical size
    float density;            // scale clamped to [1, 8]
};

// A reduced fraction; 0/0 means "not computed yet", so the first
// computation always counts as a change.
struct GfxRatio {
    int64_t num;
    int64_t den;
};
