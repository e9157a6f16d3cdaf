// The host's live input record: the event pump fills it, the live host
// frame writer reads it. Graphics includes this header too, and only this
// one of the input side: it sets the flags it owns (presentation changed,
// the quit after a one-shot capture, minimised), resets the record at
// start-up and ends the frame by clearing the pump latch, all as plain
// stores into the record, so graphics never calls up into the host.
#pragma once

#include <cstdint>
#include <cstring>

#include "host/guest_api/host_frame_lanes.h"

constexpr int32_t kHostPointerCount = host_lane::kPointerCapacity;  // pointer 0 the mouse, then touch slots
constexpr int32_t kHostTouchSlots = kHostPointerCount - 1;
constexpr int32_t kHostKeyCount = host_lane::kKeyCount;

struct HostPointer {
    int32_t id;          // the pointer index
    int32_t is_down;     // 0/1: button or finger down
    int32_t went_down;   // 0/1: went down during this frame
    int32_t went_up;     // 0/1: went up during this frame
    float x_logical;     // clamped to [0, logical width]
    float y_logical;     // clamped to [0, logical height]
    float dx_logical;    // change since the start of this frame's pump
    float dy_logical;
    float x_normalized;  // 0..1 across the normalisation rectangle
    float y_normalized;
};

struct TouchSlot {
    int32_t occupied;    // 0/1
    uint64_t finger_id;  // SDL's finger id; 0 while free
};

struct HostInputState {
    HostPointer pointers[kHostPointerCount];
    int32_t pointer_count;          // 1 + the highest active touch pointer, at least 1
    int32_t dropped_pointer_count;  // touches refused in this frame: all slots taken
    int32_t norm_x;                 // normalisation rectangle, logical units: the safe area
    int32_t norm_y;
    int32_t norm_width;
    int32_t norm_height;
    float prev_x[kHostPointerCount];  // positions at the start of this frame's pump
    float prev_y[kHostPointerCount];
    TouchSlot touches[kHostTouchSlots];
    int8_t key_latch[kHostKeyCount];  // -1 no event this frame, 0 last was up, 1 last was down
    uint8_t quit;                     // set by quit, Escape or exit-after-screenshot
    uint8_t minimized;
    uint8_t presentation_changed;     // set by metrics and presentation, cleared by the frame writer
    int32_t pump_latch;               // 1 once this frame pumped
    int32_t frame_counter;            // live host frames written; never reset
};

// The one record of the process (an inline function's static is shared by
// every translation unit).
inline HostInputState* host_input_state() {
    static HostInputState state;
    return &state;
}

// Start-up state: no quit, no latch, pointers at rest with their ids, keys
// without events, touch slots free. The minimised flag, the
// presentation-changed flag and the frame counter are kept.
inline void host_input_reset() {
    HostInputState* const in = host_input_state();
    in->quit = 0;
    in->pump_latch = 0;
    memset(in->pointers, 0, sizeof in->pointers);
    for (int32_t p = 0; p < kHostPointerCount; ++p) in->pointers[p].id = p;
    memset(in->prev_x, 0, sizeof in->prev_x);
    memset(in->prev_y, 0, sizeof in->prev_y);
    in->pointer_count = 0;
    in->dropped_pointer_count = 0;
    in->norm_x = 0;
    in->norm_y = 0;
    in->norm_width = 0;
    in->norm_height = 0;
    memset(in->key_latch, -1, sizeof in->key_latch);
    memset(in->touches, 0, sizeof in->touches);
}

// The quit request of the exit-after-screenshot setting.
inline void host_input_request_quit() { host_input_state()->quit = 1; }
inline void host_input_set_presentation_changed() { host_input_state()->presentation_changed = 1; }
// Clears the once-per-frame pump latch; every way a frame ends, drawn or
// not, calls it, so the next frame pumps again.
inline void host_frame_end() { host_input_state()->pump_latch = 0; }
