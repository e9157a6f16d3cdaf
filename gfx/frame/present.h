// Presenting a complete, drawn frame: the one screenshot of a capture run,
// the present itself with its timing, and re-opening the event pump.
#pragma once

#include <cstdint>

void gfx_present_frame();

// 1 when a screenshot path names a PNG (its last four characters are ".png"
// in any case), else 0 (a BMP).
int32_t gfx_screenshot_is_png(const char* path);
