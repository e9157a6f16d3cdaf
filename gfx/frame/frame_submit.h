// Submitting one frame of the game's command buffers: validate, write the
// display metrics back into the header, draw and, for a complete frame,
// overlay and present. Called once per frame, right after the render entry.
#pragma once

#include <cstdint>

void gfx_submit_frame(int32_t* cmd_i32, float* cmd_f32, uint8_t* cmd_u8);

// Writes header words 10 to 21 from the current display metrics and
// generations.
void gfx_write_back_header(int32_t* cmd_i32);

// Forgets the once-per-process log latches (the rejection mask and the
// trace line) so that a later graphics start-up logs them again.
void gfx_frame_state_reset();
