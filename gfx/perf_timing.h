// Guest timing for the performance overlay.
#pragma once

#include <cstdint>

int32_t gfx_timing_enabled();
uint64_t gfx_timing_counter();
uint64_t gfx_elapsed_us(uint64_t start, uint64_t end);
void gfx_record_guest_timings(uint64_t tick_us, uint64_t render_us);
// The F3 switch of the performance overlay.
void gfx_toggle_perf_overlay();
// Draws the overlay over a complete frame when it is switched on.
void gfx_draw_perf_hud();
// Takes the timing sample of a presented frame: the host's time from the
// start of the submission to the present, and the present itself.
void gfx_take_perf_sample(uint64_t host_us, uint64_t present_us);
