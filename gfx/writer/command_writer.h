// Game-side command writer: builds one frame of drawing commands in the
// shared command buffers.
#pragma once

#include <cstdint>

void gfx_frame_begin();
// Closes the frame begun by gfx_frame_begin and returns the render body's
// result (non-zero asks the host to stop).
int32_t gfx_frame_end(int32_t body_result);
