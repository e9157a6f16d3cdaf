// Guest timing for the performance overlay.
#pragma once

#include <cstdint>

int32_t gfx_timing_enabled();
uint64_t gfx_timing_counter();
uint64_t gfx_elapsed_us(uint64_t start, uint64_t end);
void gfx_record_guest_timings(uint64_t tick_us, uint64_t render_us);
// The F3 switch of the performance overlay.
void gfx_toggle_perf_overlay();
