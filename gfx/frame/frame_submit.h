// Submitting one frame of the game's command buffers: validate, write the
// display metrics back into the header, draw and, for a complete frame,
// overlay and present. Called once per frame, right after the render entry.
#pragma once

#include <cstdint>

void gfx_submit_frame(int32_t* cmd_i32, float* cmd_f32, uint8_t* cmd_u8);

// The input side's once-per-frame pump (it pumps only when no pump ran yet
// in the frame), run by every submission after the watch poll and before
// the restore check. The host installs it; graphics includes nothing of the
// host's to reach it. Null: no pump.
void gfx_set_frame_pump(int32_t (*pump_once)());

// Writes header words 10 to 21 from the current display metrics and
// generations.
void gfx_write_back_header(int32_t* cmd_i32);

// Forgets the once-per-process log latches (the rejection mask and the
// trace line) so that a later graphics start-up logs them again.
void gfx_frame_state_reset();
