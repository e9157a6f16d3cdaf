// Stand-ins for the frame submission, atlas and performance overlay until
// they land: frames are dropped and the overlay stays off.
#include "gfx/atlas.h"
#include "gfx/frame_submit.h"
#include "gfx/perf_timing.h"
#include "host/event_pump.h"

void gfx_submit_frame(int32_t*, float*, uint8_t*) { host_frame_end(); }
int32_t gfx_set_atlas_page_size(int32_t n) { return n >= 256 && n <= 4096 && (n & (n - 1)) == 0; }
int32_t gfx_timing_enabled() { return 0; }
uint64_t gfx_timing_counter() { return 0; }
uint64_t gfx_elapsed_us(uint64_t, uint64_t) { return 0; }
void gfx_record_guest_timings(uint64_t, uint64_t) {}
void gfx_toggle_perf_overlay() {}
