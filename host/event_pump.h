// The SDL event pump and the host's live input state, from which the live
// host frame is written.
#pragma once

#include <SDL3/SDL_events.h>

#include <cstdint>

constexpr int32_t kHostPointerCount = 8;  // pointer 0 the mouse, 1..7 touch slots 0..6
constexpr int32_t kHostTouchSlots = 7;
constexpr int32_t kHostKeyCount = 512;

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
    int32_t norm_x;                 // normalisation rectangle, logical units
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

HostInputState* host_input_state();

// Start-up state: no quit, no latch, pointers at rest with their ids, keys
// without events, touch slots free. The minimised flag, the
// presentation-changed flag and the frame counter are kept.
void host_input_reset();
// The quit request of the exit-after-screenshot setting.
void host_input_request_quit();
void host_input_set_presentation_changed();
void host_input_set_normalization_rect(int32_t x, int32_t y, int32_t width, int32_t height);

// Pumps SDL events at most once per frame; 1 when a quit has been requested.
int32_t pump_events_once();
// Drains SDL's queue into the input state (nothing without a window).
void pump_events();
// Applies one event to the input state; pump_events calls it for each.
void pump_handle_event(const SDL_Event* event);
// Writes every lane of the live host frame (no replay); pumps first when
// this frame has not pumped yet.
void fill_host_frame(int32_t* host_i32, float* host_f32);
// Clears the once-per-frame pump latch; called when a frame ends, drawn
// or not.
void host_frame_end();

void set_pointer_position(int32_t p, float x, float y);
int32_t touch_slot_for_finger(uint64_t finger_id);
