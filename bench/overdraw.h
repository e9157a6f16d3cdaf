// How many times each pixel of a frame is written, counted from its
// command buffers as the drawer walks them: the clear (the whole target and
// the logical area again), every rectangle, every sprite quad (its corners
// as the batch computes them) and every text's glyph box, each covering the
// pixels whose centres it contains. Lines and clip rectangles are left out
// (a frame has few of either). A write is hidden when a later opaque write
// (an opaque rectangle, or an untinted quad of a sprite with no transparent
// pixel, or the clear) covers the same pixel.
#pragma once

#include <cstdint>

struct FrameOverdraw {
    double writes_per_pixel;   // mean over the logical view
    int32_t most;              // the most writes of one pixel
    double hidden_share;       // share of all writes that a later opaque write covers
    int32_t hidden_commands;   // commands every pixel of which is covered later
    int64_t hidden_pixels;     // the pixels those commands write
};

// The current frame of the command buffers on a logical view of w x h.
FrameOverdraw frame_overdraw(const int32_t* cmd_i32, const float* cmd_f32, int32_t w, int32_t h);
