// The SDL event pump and the live host frame writer.
#pragma once

#include <cstdint>

// Pumps SDL events at most once per frame; 1 when a quit has been requested.
int32_t pump_events_once();
// Writes every lane of the live host frame (no replay).
void fill_host_frame(int32_t* host_i32, float* host_f32);
// Clears the once-per-frame pump latch; called when a frame ends.
void host_frame_end();
