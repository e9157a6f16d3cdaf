#include <gtest/gtest.h>

#include <SDL3/SDL_events.h>

#include <bit>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "gfx/device/display_metrics.h"
#include "gfx/gfx_init.h"
#include "gfx/device/gfx_state.h"
#include "gfx/frame/presentation.h"
#include "host/event_pump.h"
#include "host/guest_api/host_frame_lanes.h"
#include "host/host_frame.h"

namespace {

using namespace host_lane;

uint32_t bits(float v) { return std::bit_cast<uint32_t>(v); }

// A real (dummy-driver) window of 800 x 600, inside the dummy display; each test pushes SDL events
// and reads the lanes one frame writes.
class EventPumpTest : public ::testing::Test {
protected:
    void SetUp() override {
        unsetenv("KAVRIN_RECORDING_PRESENTATION");
        testing::internal::CaptureStderr();
        ASSERT_EQ(gfx_init(800, 600, "event pump test"), 1);
        testing::internal::GetCapturedStderr();
        ASSERT_EQ(gfx_presentation()->window_width, 800);
        ASSERT_EQ(gfx_presentation()->window_height, 600);
    }
    void TearDown() override {
        testing::internal::CaptureStderr();
        gfx_shutdown();
        testing::internal::GetCapturedStderr();
    }
    void set_logical(int32_t w, int32_t h) {
        gfx_state()->presentation.logical_width = w;
        gfx_state()->presentation.logical_height = h;
        gfx_update_display_metrics();
    }
    // One frame: pump (once), write the lanes, end the frame.
    void frame() {
        fill_host_frame(lanes_i32, lanes_f32);
        host_frame_end();
    }
    static void push(SDL_Event e) { ASSERT_TRUE(SDL_PushEvent(&e)); }
    static void push_button(SDL_EventType type, uint8_t button) {
        SDL_Event e{};
        e.type = type;
        e.button.button = button;
        e.button.down = type == SDL_EVENT_MOUSE_BUTTON_DOWN;
        push(e);
    }
    static void push_key(SDL_EventType type, SDL_Scancode sc, SDL_Keycode key, bool repeat = false) {
        SDL_Event e{};
        e.type = type;
        e.key.scancode = sc;
        e.key.key = key;
        e.key.repeat = repeat;
        e.key.down = type == SDL_EVENT_KEY_DOWN;
        push(e);
    }
    static void push_finger(SDL_EventType type, uint64_t finger, float x, float y) {
        SDL_Event e{};
        e.type = type;
        e.tfinger.fingerID = finger;
        e.tfinger.x = x;
        e.tfinger.y = y;
        push(e);
    }
    int32_t ptr(int32_t p, int32_t field) const { return lanes_i32[pointer_i32(p, field)]; }
    float ptrf(int32_t p, int32_t field) const { return lanes_f32[pointer_f32(p, field)]; }

    int32_t lanes_i32[kI32Lanes] = {};
    float lanes_f32[kF32Lanes] = {};
};

TEST_F(EventPumpTest, AClickInsideOneFrame) {
    push_button(SDL_EVENT_MOUSE_BUTTON_DOWN, SDL_BUTTON_LEFT);
    push_button(SDL_EVENT_MOUSE_BUTTON_UP, SDL_BUTTON_LEFT);
    push_button(SDL_EVENT_MOUSE_BUTTON_DOWN, SDL_BUTTON_RIGHT);  // only the left button counts
    frame();
    EXPECT_EQ(ptr(0, kPointerWentDown), 1);
    EXPECT_EQ(ptr(0, kPointerWentUp), 1);
    EXPECT_EQ(ptr(0, kPointerIsDown), 0);
    EXPECT_EQ(lanes_i32[kPointerCount], 1);
    // The edges last one frame.
    frame();
    EXPECT_EQ(ptr(0, kPointerWentDown), 0);
    EXPECT_EQ(ptr(0, kPointerWentUp), 0);
}

TEST_F(EventPumpTest, KeyLatchesByScancode) {
    // Pressed and released inside one frame reads 0; released and pressed
    // again reads 1; the last event of a scancode wins.
    push_key(SDL_EVENT_KEY_DOWN, SDL_SCANCODE_SPACE, SDLK_SPACE);
    push_key(SDL_EVENT_KEY_UP, SDL_SCANCODE_SPACE, SDLK_SPACE);
    push_key(SDL_EVENT_KEY_UP, SDL_SCANCODE_R, SDLK_R);
    push_key(SDL_EVENT_KEY_DOWN, SDL_SCANCODE_R, SDLK_R);
    push_key(SDL_EVENT_KEY_DOWN, SDL_SCANCODE_RETURN, SDLK_RETURN);
    frame();
    EXPECT_EQ(lanes_i32[kKeysFirst + SDL_SCANCODE_SPACE], 0);
    EXPECT_EQ(lanes_i32[kKeysFirst + SDL_SCANCODE_R], 1);
    EXPECT_EQ(lanes_i32[kKeysFirst + SDL_SCANCODE_RETURN], 1);
    // Without events the lane shows the live keyboard, where no key is
    // down (pushed events do not press keys).
    frame();
    EXPECT_EQ(lanes_i32[kKeysFirst + SDL_SCANCODE_RETURN], 0);
    EXPECT_EQ(lanes_i32[kKeysFirst + SDL_SCANCODE_R], 0);
    // A scancode beyond the lanes is ignored.
    push_key(SDL_EVENT_KEY_DOWN, static_cast<SDL_Scancode>(600), SDLK_UNKNOWN);
    frame();
    EXPECT_EQ(lanes_i32[kPointersFirst], 0);
}

TEST_F(EventPumpTest, EscapeAndQuitStopTheLoopBeforeTheTick) {
    testing::internal::CaptureStderr();
    EXPECT_EQ(pump_events_once(), 0);
    host_frame_end();
    // A repeated Escape still quits: it is recognised by keycode.
    push_key(SDL_EVENT_KEY_DOWN, SDL_SCANCODE_ESCAPE, SDLK_ESCAPE, true);
    EXPECT_EQ(pump_events_once(), 1);
    host_frame_end();
    EXPECT_EQ(pump_events_once(), 1);  // the quit stays
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Kavrin quit requested: Escape key\n");
    frame();
    EXPECT_EQ(lanes_i32[kQuitRequested], 1);
    EXPECT_EQ(lanes_i32[kFlags] & kFlagQuit, kFlagQuit);
    // A new start-up clears it.
    TearDown();
    SetUp();
    SDL_Event quit{};
    quit.type = SDL_EVENT_QUIT;
    push(quit);
    testing::internal::CaptureStderr();
    EXPECT_EQ(pump_events_once(), 1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Kavrin quit requested: SDL_EVENT_QUIT\n");
}

TEST_F(EventPumpTest, OnePumpPerFrame) {
    EXPECT_EQ(pump_events_once(), 0);
    push_button(SDL_EVENT_MOUSE_BUTTON_DOWN, SDL_BUTTON_LEFT);
    // Already pumped in this frame: the writer does not pump again.
    fill_host_frame(lanes_i32, lanes_f32);
    EXPECT_EQ(ptr(0, kPointerWentDown), 0);
    host_frame_end();
    frame();
    EXPECT_EQ(ptr(0, kPointerWentDown), 1);
}

TEST_F(EventPumpTest, PointersOutsideTheLetterboxClampToItsEdges) {
    // A 400 x 600 logical picture sits at x 200..600 of the 800 x 600 window.
    set_logical(400, 600);
    ASSERT_EQ(bits(gfx_display_metrics()->native_fit.x), bits(200.0f));
    push_finger(SDL_EVENT_FINGER_DOWN, 11, 0.1f, 0.5f);    // window x 80: left of the picture
    push_finger(SDL_EVENT_FINGER_DOWN, 12, 0.95f, 0.25f);  // window x 760: right of it
    push_finger(SDL_EVENT_FINGER_DOWN, 13, 0.5f, 0.75f);   // window (400, 450): inside
    frame();
    EXPECT_EQ(bits(ptrf(1, kPointerXLogical)), bits(0.0f));
    EXPECT_EQ(bits(ptrf(1, kPointerXNormalized)), bits(0.0f));
    EXPECT_EQ(bits(ptrf(1, kPointerYLogical)), bits(300.0f));
    EXPECT_EQ(bits(ptrf(1, kPointerYNormalized)), bits(0.5f));
    EXPECT_EQ(bits(ptrf(2, kPointerXLogical)), bits(400.0f));
    EXPECT_EQ(bits(ptrf(2, kPointerXNormalized)), bits(1.0f));
    EXPECT_EQ(bits(ptrf(3, kPointerXLogical)), bits(200.0f));
    EXPECT_EQ(bits(ptrf(3, kPointerYLogical)), bits(450.0f));
    EXPECT_EQ(bits(ptrf(3, kPointerXNormalized)), bits(0.5f));
    EXPECT_EQ(bits(ptrf(3, kPointerYNormalized)), bits(0.75f));
    // The mouse rests at the window's origin, left of the picture.
    EXPECT_EQ(bits(ptrf(0, kPointerXLogical)), bits(0.0f));
    EXPECT_EQ(bits(ptrf(0, kPointerXNormalized)), bits(0.0f));

    // A move reports its delta in logical units, in the frame it happens.
    push_finger(SDL_EVENT_FINGER_MOTION, 13, 0.5f + 64.0f / 800.0f, 0.75f);
    frame();
    EXPECT_EQ(bits(ptrf(3, kPointerXLogical)), bits(264.0f));
    EXPECT_EQ(bits(ptrf(3, kPointerDxLogical)), bits(64.0f));
    EXPECT_EQ(bits(ptrf(3, kPointerDyLogical)), bits(0.0f));
    frame();
    EXPECT_EQ(bits(ptrf(3, kPointerDxLogical)), bits(0.0f));
    EXPECT_EQ(ptr(3, kPointerIsDown), 1);  // a touch keeps its state between events
}

TEST_F(EventPumpTest, TouchSlotsCountsAndDrops) {
    for (uint64_t f = 1; f <= 8; ++f) push_finger(SDL_EVENT_FINGER_DOWN, 100 + f, 0.5f, 0.5f);
    frame();
    EXPECT_EQ(lanes_i32[kPointerCount], 8);
    EXPECT_EQ(lanes_i32[kDroppedPointerCount], 1);
    for (int32_t p = 1; p <= 7; ++p) {
        EXPECT_EQ(ptr(p, kPointerId), p);
        EXPECT_EQ(ptr(p, kPointerIsDown), 1);
        EXPECT_EQ(ptr(p, kPointerWentDown), 1);
    }
    // The refused finger's later events are ignored; the drop count is per frame.
    push_finger(SDL_EVENT_FINGER_UP, 108, 0.5f, 0.5f);
    frame();
    EXPECT_EQ(lanes_i32[kDroppedPointerCount], 0);
    EXPECT_EQ(ptr(7, kPointerIsDown), 1);

    // Lift every finger but the first; the highest one still counts in
    // the frame it lifts, and no more afterwards.
    for (uint64_t f = 2; f <= 7; ++f) push_finger(SDL_EVENT_FINGER_UP, 100 + f, 0.5f, 0.5f);
    frame();
    EXPECT_EQ(lanes_i32[kPointerCount], 8);
    EXPECT_EQ(ptr(7, kPointerWentUp), 1);
    EXPECT_EQ(ptr(7, kPointerIsDown), 0);
    frame();
    EXPECT_EQ(lanes_i32[kPointerCount], 2);
    // A freed slot is taken again by the next new finger: slot 1 (pointer 2).
    push_finger(SDL_EVENT_FINGER_DOWN, 200, 0.5f, 0.5f);
    frame();
    EXPECT_EQ(lanes_i32[kPointerCount], 3);
    EXPECT_EQ(touch_slot_for_finger(200), 1);
    EXPECT_EQ(touch_slot_for_finger(102), -1);
}

TEST_F(EventPumpTest, ACancelledTouchEndsLikeALiftedFinger) {
    // Seven touches cancelled by the system, twice over: each cancel frees
    // its slot, so the next touches still find one.
    for (int32_t round = 0; round < 2; ++round) {
        for (uint64_t f = 1; f <= 7; ++f) push_finger(SDL_EVENT_FINGER_DOWN, 10 * round + f, 0.5f, 0.5f);
        frame();
        EXPECT_EQ(lanes_i32[kPointerCount], 8);
        EXPECT_EQ(lanes_i32[kDroppedPointerCount], 0);
        for (uint64_t f = 1; f <= 7; ++f) push_finger(SDL_EVENT_FINGER_CANCELED, 10 * round + f, 0.5f, 0.5f);
        frame();
        EXPECT_EQ(ptr(7, kPointerWentUp), 1);
        EXPECT_EQ(ptr(7, kPointerIsDown), 0);
        frame();
        EXPECT_EQ(lanes_i32[kPointerCount], 1);
    }
    EXPECT_EQ(touch_slot_for_finger(17), -1);
}

TEST_F(EventPumpTest, DisplayLanesAndTheirGenerations) {
    const GfxState* g = gfx_state();
    // Start-up advanced both generations (to 1 in a fresh process) and set
    // the presentation-changed flag, which the first frame reports and
    // clears.
    const int32_t display = g->display_generation;
    const int32_t density = g->density_generation;
    ASSERT_GE(display, 1);
    ASSERT_GE(density, 1);
    frame();
    EXPECT_EQ(lanes_i32[kDisplayGeneration], display);
    EXPECT_EQ(lanes_i32[kDensityGeneration], density);
    EXPECT_EQ(lanes_i32[kDisplayResized], 1);
    EXPECT_EQ(lanes_i32[kFlags] & kFlagResized, kFlagResized);
    EXPECT_EQ(lanes_i32[kVersion], 4);
    EXPECT_EQ(lanes_i32[kNativeWidthPx], 800);
    EXPECT_EQ(lanes_i32[kNativeHeightPx], 600);
    EXPECT_EQ(lanes_i32[kDrawableWidthPx], 800);
    EXPECT_EQ(lanes_i32[kScreenWidthPx], g->usable_width);
    EXPECT_GT(lanes_i32[kScreenWidthPx], 0);
    EXPECT_EQ(bits(lanes_f32[kAvailableHeight]), bits(static_cast<float>(g->usable_height)));
    EXPECT_EQ(bits(lanes_f32[kLogicalWidth]), bits(800.0f));
    EXPECT_EQ(bits(lanes_f32[kContentScale]), bits(1.0f));
    // The window lies inside the display's usable bounds: all of it is safe.
    EXPECT_EQ(bits(lanes_f32[kSafeX]), bits(0.0f));
    EXPECT_EQ(bits(lanes_f32[kSafeWidth]), bits(800.0f));
    EXPECT_EQ(bits(lanes_f32[kSafeHeight]), bits(600.0f));
    const int32_t tick = lanes_i32[kTickIndex];

    // Unchanged inputs: nothing advances.
    frame();
    EXPECT_EQ(lanes_i32[kDisplayGeneration], display);
    EXPECT_EQ(lanes_i32[kDensityGeneration], density);
    EXPECT_EQ(lanes_i32[kDisplayResized], 0);
    EXPECT_EQ(lanes_i32[kTickIndex], tick + 1);

    // A new logical size changes the metrics; at the same density ratio
    // (1/1) only the display generation moves.
    set_logical(1600, 720);
    frame();
    EXPECT_EQ(lanes_i32[kDisplayGeneration], display + 1);
    EXPECT_EQ(lanes_i32[kDensityGeneration], density);
    EXPECT_EQ(lanes_i32[kDisplayResized], 1);
    EXPECT_EQ(bits(lanes_f32[kContentScale]), bits(0.5f));
    EXPECT_EQ(bits(lanes_f32[kRasterScale]), bits(1.0f));
    // Half the logical size doubles the density.
    set_logical(400, 300);
    frame();
    EXPECT_EQ(lanes_i32[kDensityGeneration], density + 1);
    EXPECT_EQ(bits(lanes_f32[kRasterScale]), bits(2.0f));
    EXPECT_EQ(g->density_ratio.num, 2);
    EXPECT_EQ(g->density_ratio.den, 1);

    // Every lane outside the map stays 0.
    for (int32_t i = 576; i < kI32Lanes; ++i) ASSERT_EQ(lanes_i32[i], 0) << i;
    for (int32_t i : {1, 2, 3, 4, 5, 6, 20, 21, 26, 27, 28, 29}) EXPECT_EQ(lanes_i32[i], 0) << i;
    for (int32_t i = 58; i < kF32Lanes; ++i) EXPECT_EQ(bits(lanes_f32[i]), 0u) << i;
}

// The display queries are asked again only after an event that may change
// their answers, at the start of the frame after it; any display, window or
// render-reset event will do. The logical size changed behind the pump's
// back stands for whatever else the queries would read.
TEST_F(EventPumpTest, DisplayMeasuredAgainOnlyAfterAnEventThatMayChangeIt) {
    const GfxState* g = gfx_state();
    // The window's own events of start-up, and the frame that measures
    // after them.
    frame();
    frame();
    const SDL_EventType events[] = {SDL_EVENT_WINDOW_MOVED, SDL_EVENT_WINDOW_DISPLAY_CHANGED,
                                    SDL_EVENT_WINDOW_SHOWN, SDL_EVENT_DISPLAY_ORIENTATION,
                                    SDL_EVENT_DISPLAY_ADDED, SDL_EVENT_DISPLAY_CURRENT_MODE_CHANGED,
                                    SDL_EVENT_DISPLAY_CONTENT_SCALE_CHANGED};
    int32_t width = 800;
    for (const SDL_EventType type : events) {
        const int32_t measured = width;
        width -= 40;
        gfx_state()->presentation.logical_width = width;
        const int32_t generation = g->display_generation;
        frame();
        frame();
        EXPECT_EQ(gfx_display_metrics()->logical_width, measured) << type;
        EXPECT_EQ(g->display_generation, generation) << type;
        SDL_Event e{};
        e.type = type;
        e.window.windowID = SDL_GetWindowID(gfx_window());
        push(e);
        frame();
        EXPECT_EQ(gfx_display_metrics()->logical_width, measured) << type;
        frame();
        EXPECT_EQ(gfx_display_metrics()->logical_width, width) << type;
        EXPECT_EQ(g->display_generation, generation + 1) << type;
        EXPECT_EQ(lanes_i32[kDisplayResized], 1) << type;
    }
}

TEST(HostFrameClockTest, MicrosecondsNeverOverflow) {
    const struct {
        uint64_t counter, frequency;
        uint32_t want;
    } cases[] = {
        {0, 1000000000, 0},
        {123456789, 1000000000, 123456},
        {5, 0, 0},
        // Ten hours of a nanosecond counter: counter x 10^6 exceeds 64 bits,
        // the result is the low 32 bits of 36 x 10^9.
        {36000000000000ull, 1000000000, static_cast<uint32_t>(36000000000ull)},
        // A week of a 10 MHz counter.
        {6048000000000ull, 10000000, static_cast<uint32_t>(604800000000ull)},
        {UINT64_MAX, 1000000000, static_cast<uint32_t>(18446744073709551ull)},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(host_time_us_from_counter(c.counter, c.frequency), c.want) << c.counter << "/" << c.frequency;
    }
    // Wherever counter x 10^6 fits in 64 bits the result is that product's quotient.
    for (uint64_t counter : {1ull, 999999999ull, 18446744073709ull, 987654321987ull}) {
        EXPECT_EQ(host_time_us_from_counter(counter, 1000000000), static_cast<uint32_t>(counter * 1000000u / 1000000000u));
    }
}

TEST(HostFrameClockTest, RecordingClockFollowsPresentedFrames) {
    EXPECT_EQ(host_recording_time_ms(90, 30), 3000);
    EXPECT_EQ(host_recording_time_us(90, 30), 3000000);
    EXPECT_EQ(host_recording_time_ms(1, 3), 333);
    EXPECT_EQ(host_recording_time_us(1, 3), 333333);
    EXPECT_EQ(host_recording_time_ms(7, 0), 0);
    EXPECT_EQ(host_recording_time_us(7, 0), 0);
    EXPECT_EQ(host_recording_time_us(2148, 1), 2147483647);
    EXPECT_EQ(host_recording_time_ms(2147483648ull, 1), 2147483647);
}

}  // namespace
