#include "gfx/frame/perf_timing.h"

#include <SDL3/SDL_render.h>
#include <SDL3/SDL_surface.h>
#include <SDL3/SDL_timer.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "gfx/drawing/frame_draw.h"
#include "gfx/frame/frame_submit.h"
#include "gfx/device/gfx_state.h"
#include "tests/gfx/test_frame.h"

namespace {

std::string toggle() {
    testing::internal::CaptureStderr();
    gfx_toggle_perf_overlay();
    return testing::internal::GetCapturedStderr();
}

// The overlay starts off in every test and is switched off again after it.
class PerfOverlayTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(gfx_perf_overlay_on(), 0); }
    void TearDown() override {
        if (gfx_perf_overlay_on()) toggle();
        gfx_perf_timing_stop();
    }
};

std::vector<std::string> lines_of(const PerfHudText& t) {
    return std::vector<std::string>(std::begin(t.lines), std::end(t.lines));
}

PerfSample measured(int32_t tick, int32_t render, int32_t host, int32_t present) {
    PerfSample s{};
    s.version = 1;
    s.size = 96;
    s.guest_tick_us = tick;
    s.guest_render_us = render;
    s.host_us = host;
    s.frame_work_us = tick + render + host;
    s.present_us = present;
    s.commands = 10;
    s.lines = 1;
    s.rects = 2;
    s.sprites = 3;
    s.texts = 4;
    snprintf(s.backend, sizeof s.backend, "SDL");
    return s;
}

TEST_F(PerfOverlayTest, TheSwitchStartsAndStopsTimingAndIsLogged) {
    EXPECT_EQ(gfx_timing_enabled(), 0);
    EXPECT_EQ(gfx_timing_counter(), 0u);
    EXPECT_EQ(toggle(), "performance HUD on (F3 toggles)\n");
    EXPECT_EQ(gfx_timing_enabled(), 1);
    EXPECT_NE(gfx_timing_counter(), 0u);
    EXPECT_EQ(toggle(), "performance HUD off (F3 toggles)\n");
    EXPECT_EQ(gfx_timing_enabled(), 0);
    EXPECT_EQ(gfx_timing_counter(), 0u);

    // Turning it on empties the ring and resets the latest sample.
    toggle();
    const PerfSample latest = gfx_perf_latest();
    EXPECT_EQ(gfx_perf_ring_count(), 0);
    EXPECT_EQ(latest.version, 1);
    EXPECT_EQ(latest.size, 96);
    EXPECT_STREQ(latest.backend, "SDL");
    for (const int32_t v : {latest.guest_tick_us, latest.guest_render_us, latest.host_us, latest.frame_work_us,
                            latest.present_us, latest.commands, latest.lines, latest.rects, latest.sprites,
                            latest.texts}) {
        EXPECT_EQ(v, -1);
    }
}

TEST(PerfTimingTest, ElapsedMicroseconds) {
    const uint64_t f = SDL_GetPerformanceFrequency();
    ASSERT_GT(f, 1000u);
    struct Case {
        uint64_t start, end, want;
    };
    for (const Case& c : {Case{0, f, 0}, Case{5, 4, 0}, Case{5, 5, 0}, Case{7, 7 + f, 1000000},
                          Case{7, 7 + f / 1000, f / 1000 * 1000000 / f}, Case{7, 7 + 3 * f, 3000000}}) {
        EXPECT_EQ(gfx_elapsed_us(c.start, c.end), c.want) << c.start << " .. " << c.end;
    }
}

TEST(PerfHudTextTest, VerdictAndColourFollowTheBudgetShare) {
    struct Case {
        int32_t frame_work;
        const char* verdict;
        uint8_t r, g, b;
    };
    const Case cases[] = {
        {8333, "UNDER", 255, 255, 255},   // 49 %
        {8334, "UNDER", 255, 214, 102},   // 50 %
        {13333, "UNDER", 255, 214, 102},  // 79 %
        {13334, "UNDER", 255, 91, 91},    // 80 %
        {16667, "UNDER", 186, 104, 255},  // exactly the budget: 100 %
        {16668, "OVER", 186, 104, 255},
    };
    for (const Case& c : cases) {
        PerfHudText t;
        gfx_perf_hud_text(measured(c.frame_work, 0, 0, -1), c.frame_work, &t);
        const std::string line = t.lines[3];
        EXPECT_NE(line.find(std::string(c.verdict) + " 16.67 ms"), std::string::npos) << c.frame_work << ": " << line;
        EXPECT_EQ((std::vector<int>{t.r, t.g, t.b}), (std::vector<int>{c.r, c.g, c.b})) << c.frame_work;
    }
}

TEST(PerfHudTextTest, LinesOfAWholeAndOfAPartlyMeasuredSample) {
    PerfHudText t;
    gfx_perf_hud_text(measured(1234, 567, 890, 3000), 5000, &t);
    EXPECT_EQ(lines_of(t), (std::vector<std::string>{
                               "SDL  [F3]",
                               "tick 1.23 ms  guest render 0.57 ms",
                               "host replay 0.89 ms",
                               "frame work 2.69 ms (worst 5.00 ms)  UNDER 16.67 ms  present wait 3.00 ms",
                               "commands 10  lines 1  rects 2  sprites 3  text 4",
                           }));

    // Unmeasured fields leave their text empty or drop out of their line.
    PerfSample s = measured(-1, 400, -1, -1);
    s.frame_work_us = 400;
    s.commands = -1;
    s.rects = -1;
    s.backend[0] = '\0';
    gfx_perf_hud_text(s, -1, &t);
    EXPECT_EQ(lines_of(t), (std::vector<std::string>{
                               "native  [F3]",
                               "tick   guest render 0.40 ms",
                               "",
                               "frame work 0.40 ms (worst 0.00 ms)  UNDER 16.67 ms",
                               "lines 1  sprites 3  text 4",
                           }));
}

TEST_F(PerfOverlayTest, BeforeTheFirstSampleOnlyTheBackendLineShows) {
    toggle();
    PerfHudText t;
    gfx_perf_hud_text(gfx_perf_latest(), -1, &t);
    EXPECT_EQ(lines_of(t), (std::vector<std::string>{"SDL  [F3]", "", "", "", ""}));
    EXPECT_EQ((std::vector<int>{t.r, t.g, t.b}), (std::vector<int>{255, 255, 255}));
}

TEST(PerfHudTextTest, WorstFrameWorkOfTheLastFiveSeconds) {
    const uint64_t f = 1000;
    const uint64_t now = 100000;
    auto at = [](uint64_t timestamp, int32_t work) {
        PerfSample s{};
        s.timestamp = timestamp;
        s.frame_work_us = work;
        return s;
    };
    struct Case {
        const char* what;
        PerfSample sample;
        int32_t want;
    };
    const Case cases[] = {
        {"exactly five seconds old", at(now - 5 * f, 9000), 9000},
        {"older than five seconds", at(now - 5 * f - 1, 9000), 2000},
        {"later than now", at(now + 1, 9000), 2000},
        {"no timestamp", at(0, 9000), 2000},
        {"not measured", at(now, -1), 2000},
        {"smaller than the latest", at(now, 1999), 2000},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(gfx_perf_worst_frame_work(&c.sample, 1, 2000, now, f), c.want) << c.what;
    }
    // Only the filled slots count.
    const PerfSample two[2] = {at(now, 3000), at(now, 7000)};
    EXPECT_EQ(gfx_perf_worst_frame_work(two, 1, 2000, now, f), 3000);
    EXPECT_EQ(gfx_perf_worst_frame_work(two, 2, 2000, now, f), 7000);
}

TEST(PerfHudTextTest, PanelWidth) {
    EXPECT_EQ(gfx_perf_panel_width(700), 684);
    EXPECT_EQ(gfx_perf_panel_width(760), 744);
    EXPECT_EQ(gfx_perf_panel_width(761), 750);
    EXPECT_EQ(gfx_perf_panel_width(1600), 750);
    EXPECT_EQ(gfx_perf_panel_width(16), 0);
}

TEST_F(PerfOverlayTest, TheRingKeepsTheNewest1200) {
    toggle();
    for (int32_t k = 0; k <= kPerfRingSize; ++k) {
        gfx_record_guest_timings(static_cast<uint64_t>(k), 0);
        gfx_take_perf_sample(0, 0);
    }
    EXPECT_EQ(gfx_perf_ring_count(), kPerfRingSize);
    EXPECT_EQ(gfx_perf_ring_next(), 1);
    EXPECT_EQ(gfx_perf_ring_slot(0)->guest_tick_us, kPerfRingSize);
    EXPECT_EQ(gfx_perf_ring_slot(1)->guest_tick_us, 1);
    EXPECT_EQ(gfx_perf_latest().guest_tick_us, kPerfRingSize);
    EXPECT_EQ(gfx_perf_latest().timestamp, 0u);  // the latest copy holds bytes 8 to 103 only
}

// Frames submitted and presented on SDL's software renderer over a 64 by 48
// surface whose logical size is the surface's.
class PerfFrameTest : public PerfOverlayTest {
protected:
    static constexpr int32_t kW = 64;
    static constexpr int32_t kH = 48;

    void SetUp() override {
        PerfOverlayTest::SetUp();
        *gfx_state() = GfxState{};
        gfx_frame_state_reset();
        surface_ = SDL_CreateSurface(kW, kH, SDL_PIXELFORMAT_ARGB8888);
        ASSERT_NE(surface_, nullptr);
        GfxState* const g = gfx_state();
        g->renderer = SDL_CreateSoftwareRenderer(surface_);
        ASSERT_NE(g->renderer, nullptr);
        g->presentation.logical_width = kW;
        g->presentation.logical_height = kH;
        g->metrics.logical_width = kW;
        g->metrics.logical_height = kH;
        g->restore_state = RESTORE_READY;
        g->surface_generation = 1;
        g->renderer_generation = 1;
    }
    void TearDown() override {
        SDL_DestroyRenderer(gfx_state()->renderer);
        SDL_DestroySurface(surface_);
        *gfx_state() = GfxState{};
        gfx_frame_state_reset();
        PerfOverlayTest::TearDown();
    }
    // A complete frame cleared to opaque black with two lines and a rectangle.
    static void submit(int32_t flags = GFX_FRAME_COMPLETE, int32_t version = GFX_CONTRACT_VERSION) {
        TestFrame f(flags | GFX_FRAME_CLEAR, version);
        f.f32[3] = 1.0f;
        f.line(0, 40, 10, 40, 0, 1, 0, 1);
        f.line(0, 41, 10, 41, 0, 1, 0, 1);
        f.rect(0, 44, 4, 4, 0, 0, 1, 1);
        gfx_submit_frame(f.i32.data(), f.f32.data(), f.u8.data());
    }
    SDL_Color at(int32_t x, int32_t y) {
        SDL_FlushRenderer(gfx_state()->renderer);
        SDL_Color c{};
        SDL_ReadSurfacePixel(surface_, x, y, &c.r, &c.g, &c.b, &c.a);
        return c;
    }
    // Whether any pixel of the rectangle has exactly this colour.
    bool any(int32_t x0, int32_t y0, int32_t x1, int32_t y1, SDL_Color want) {
        for (int32_t y = y0; y < y1; ++y) {
            for (int32_t x = x0; x < x1; ++x) {
                const SDL_Color c = at(x, y);
                if (c.r == want.r && c.g == want.g && c.b == want.b) return true;
            }
        }
        return false;
    }

    SDL_Surface* surface_ = nullptr;
};

TEST_F(PerfFrameTest, APresentedFrameLeavesOneSampleWithItsCounts) {
    submit();
    EXPECT_EQ(gfx_perf_ring_count(), 0);  // nothing is measured with the overlay off

    toggle();
    gfx_record_guest_timings(100, 200);
    submit();
    ASSERT_EQ(gfx_perf_ring_count(), 1);
    const PerfSample* const s = gfx_perf_ring_slot(0);
    EXPECT_NE(s->timestamp, 0u);
    EXPECT_EQ(s->version, 1);
    EXPECT_EQ(s->size, 96);
    EXPECT_EQ(s->guest_tick_us, 100);
    EXPECT_EQ(s->guest_render_us, 200);
    EXPECT_EQ(s->frame_work_us, 300 + s->host_us);
    EXPECT_EQ((std::vector<int32_t>{s->commands, s->lines, s->rects, s->sprites, s->texts}),
              (std::vector<int32_t>{3, 2, 1, 0, 0}));
    for (const int32_t v : s->unmeasured_a) EXPECT_EQ(v, -1);
    for (const int32_t v : s->unmeasured_b) EXPECT_EQ(v, -1);
    EXPECT_STREQ(s->backend, "SDL");
    EXPECT_EQ(gfx_perf_latest().frame_work_us, s->frame_work_us);
    EXPECT_EQ(gfx_frame_start(), 0u);

    // The guest times carry over to a frame whose entries were not timed; an
    // older frame that is drawn but not presented leaves no sample.
    submit();
    EXPECT_EQ(gfx_perf_ring_slot(1)->guest_tick_us, 100);
    submit(0, 7);
    EXPECT_EQ(gfx_perf_ring_count(), 2);

    // Off: the ring is emptied and timing stops at once.
    toggle();
    submit();
    EXPECT_EQ(gfx_perf_ring_count(), 0);
    EXPECT_EQ(gfx_frame_start(), 0u);
}

TEST_F(PerfFrameTest, TheOverlayIsDrawnOverTheFrameOnlyWhileOn) {
    const SDL_Color white{255, 255, 255, 255};
    const SDL_Color panel_on_black{13, 18, 25, 255};  // (20, 28, 38) at alpha 170 over black
    submit();
    EXPECT_FALSE(any(8, 8, 56, 48, white));

    toggle();
    submit();
    // The panel: 8 from the left and top, the logical width less 16 wide.
    const SDL_Color p = at(9, 30);
    EXPECT_NEAR(p.r, panel_on_black.r, 1);
    EXPECT_NEAR(p.g, panel_on_black.g, 1);
    EXPECT_NEAR(p.b, panel_on_black.b, 1);
    const SDL_Color outside = at(57, 30);
    EXPECT_EQ((std::vector<int>{outside.r, outside.g, outside.b}), (std::vector<int>{0, 0, 0}));
    // Drawn before the first sample: only the first line, in white debug
    // text on the row that starts at y = 11.
    EXPECT_TRUE(any(12, 11, 56, 19, white));
    EXPECT_FALSE(any(12, 29, 56, 37, white));

    toggle();
    submit();
    EXPECT_FALSE(any(8, 8, 56, 48, white));
    EXPECT_EQ(at(9, 30).b, 0);
}

}  // namespace
