// The SDL event pump and the host's live input state, from which the live
// host frame is written.
#pragma once

#include <SDL3/SDL_events.h>

#include <cstdint>

#include "host/base/input_state.h"

// The record itself, its start-up reset and the flags graphics sets live
// in host/base/input_state.h.

// Pumps SDL events at most once per frame; 1 when a quit has been requested.
int32_t pump_events_once();
// Drains SDL's queue into the input state (nothing without a window).
void pump_events();
// Applies one event to the input state; pump_events calls it for each.
void pump_handle_event(const SDL_Event* event);

void set_pointer_position(int32_t p, float x, float y);
int32_t touch_slot_for_finger(uint64_t finger_id);
