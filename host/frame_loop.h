// The fixed 60 Hz schedule on SDL's nanosecond clock.
#pragma once

#include <cstdint>

constexpr uint64_t kFramePeriodNs = 16666667;
constexpr uint64_t kFrameRestartNs = 33333334;

// What to do after a frame that ended at `now`: sleep this long, then the
// next frame's deadline is `next_deadline`.
struct FrameSchedule {
    uint64_t sleep_ns;
    uint64_t next_deadline;
};

// Early: sleep until the deadline and move it one period on. Late by less
// than a period: start at once, deadline one period on (no catching up).
// Late by a period or more: sleep one period and restart the schedule from
// the clock reading taken before that sleep.
FrameSchedule frame_schedule_after(uint64_t now, uint64_t deadline);

// Runs frames until one returns a non-zero status, which is returned.
int32_t run_frame_loop();
