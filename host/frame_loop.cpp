/*
 * Runs one frame per pass, then sleeps until the carried deadline, until a frame's status ends the
 * loop.
 */
#include "host/frame_loop.h"

#include <SDL3/SDL_timer.h>

#include "host/runtime.h"

FrameSchedule frame_schedule_after(uint64_t now, uint64_t deadline) {
    if (now < deadline) return FrameSchedule{deadline - now, deadline + kFramePeriodNs};
    // Here now is at least deadline, so the unsigned difference cannot wrap.
    if (now - deadline < kFramePeriodNs) return FrameSchedule{0, deadline + kFramePeriodNs};
    // Two periods from now: one slept, one for the next frame.
    return FrameSchedule{kFramePeriodNs, now + kFrameRestartNs};
}

int32_t run_frame_loop() {
    uint64_t deadline = SDL_GetTicksNS() + kFramePeriodNs;
    for (;;) {
        const int32_t status = mobile_runtime_frame();
        if (status != HOST_CONTINUE) return status;
        const FrameSchedule next = frame_schedule_after(SDL_GetTicksNS(), deadline);
        if (next.sleep_ns != 0) SDL_DelayPrecise(next.sleep_ns);
        deadline = next.next_deadline;
    }
}
