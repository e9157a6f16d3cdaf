#include <gtest/gtest.h>

#include "host/frame_loop.h"

namespace {

TEST(FrameSchedule, DeadlineRules) {
    const uint64_t d = 1000000000;
    struct Case {
        uint64_t now;
        uint64_t sleep_ns;
        uint64_t next_deadline;
    } cases[] = {
        {d - 4000000, 4000000, d + kFramePeriodNs},                 // early: sleep to the deadline
        {d, 0, d + kFramePeriodNs},                                  // on time
        {d + 5000000, 0, d + kFramePeriodNs},                        // 5 ms late: at once
        {d + kFramePeriodNs - 1, 0, d + kFramePeriodNs},             // just under a period late
        {d + kFramePeriodNs, kFramePeriodNs, d + kFramePeriodNs + 33333334},  // a period late: restart
        {d + 20000000, kFramePeriodNs, d + 20000000 + 33333334},     // 20 ms late
    };
    for (const Case& c : cases) {
        const FrameSchedule s = frame_schedule_after(c.now, d);
        EXPECT_EQ(s.sleep_ns, c.sleep_ns) << c.now - d;
        EXPECT_EQ(s.next_deadline, c.next_deadline) << c.now - d;
    }
}

}  // namespace
