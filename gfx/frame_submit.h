// Submitting one frame of the game's command buffers: validate, draw, present.
#pragma once

#include <cstdint>

void gfx_submit_frame(int32_t* cmd_i32, float* cmd_f32, uint8_t* cmd_u8);
