// Frame timing and the performance overlay that F3 switches.
//
// With the overlay off nothing is measured: the counter reads 0, elapsed
// times are 0 and no sample is taken. With it on, every presented frame
// leaves one PerfSample in a ring, and a copy of the newest one is kept
// under a spinlock so that a reader on another thread would see a whole
// sample.
#pragma once

#include <cstdint>

// One frame's timings and command counts; times in microseconds, -1 for a
// value that is not measured. The layout is fixed (104 bytes, little-endian
// integers) so that a sample can be copied as bytes.
struct PerfSample {
    uint64_t timestamp;         // performance counter when taken; 0 in the latest copy
    int32_t version;            // 1
    int32_t size;               // bytes after the timestamp: 96
    int32_t guest_tick_us;
    int32_t guest_render_us;
    int32_t host_us;            // start of the submission to just before the present
    int32_t unmeasured_a[3];    // -1
    int32_t frame_work_us;      // guest tick + guest render + host
    int32_t present_us;
    int32_t commands;           // lines + rectangles + sprite instances + texts
    int32_t lines;
    int32_t rects;
    int32_t sprites;
    int32_t texts;
    int32_t unmeasured_b[5];    // -1
    char backend[16];           // NUL-terminated: "SDL"
};
static_assert(sizeof(PerfSample) == 104, "a PerfSample is 104 bytes");

constexpr int32_t kPerfRingSize = 1200;
constexpr int32_t kPerfHudLines = 5;
constexpr int32_t kPerfHudLineBytes = 220;  // 219 characters and the NUL
constexpr int32_t kPerfFrameBudgetUs = 16667;

int32_t gfx_timing_enabled();
// The performance counter while timing is enabled, else 0.
uint64_t gfx_timing_counter();
// Microseconds between two counter readings; 0 when start is 0, end is
// before start or the counter has no frequency.
uint64_t gfx_elapsed_us(uint64_t start, uint64_t end);
// Keeps the guest entries' times for the next sample (only while timing).
void gfx_record_guest_timings(uint64_t tick_us, uint64_t render_us);
// The F3 switch of the performance overlay.
void gfx_toggle_perf_overlay();
// Draws the overlay over a complete frame when it is switched on.
void gfx_draw_perf_hud();
// Takes the timing sample of a presented frame: the host's time from the
// start of the submission to the present, and the present itself.
void gfx_take_perf_sample(uint64_t host_us, uint64_t present_us);
// Graphics shutdown: the shared timing flag is cleared.
void gfx_perf_timing_stop();

// The overlay flag (main thread).
int32_t gfx_perf_overlay_on();
// Filled ring slots (at most kPerfRingSize), the next slot to fill, and one
// slot (null outside 0..kPerfRingSize-1).
int32_t gfx_perf_ring_count();
int32_t gfx_perf_ring_next();
const PerfSample* gfx_perf_ring_slot(int32_t slot);
// A copy of the latest sample, taken under its spinlock.
PerfSample gfx_perf_latest();

// The overlay's text: five lines (an empty one is not drawn) and the text
// colour chosen by the share of the frame budget that the frame used.
struct PerfHudText {
    char lines[kPerfHudLines][kPerfHudLineBytes];
    uint8_t r, g, b;
};
void gfx_perf_hud_text(const PerfSample& latest, int32_t worst_frame_work_us, PerfHudText* out);
// The worst frame work of the last five seconds: the latest sample's, or a
// larger one (compared unsigned) among the first `count` ring slots taken
// no later than now and at most five seconds before it.
int32_t gfx_perf_worst_frame_work(const PerfSample* ring, int32_t count, int32_t latest_frame_work_us,
                                  uint64_t now, uint64_t frequency);
// Width of the overlay's panel for a logical presentation width; the panel
// is drawn only when it is positive.
int32_t gfx_perf_panel_width(int32_t logical_width);
