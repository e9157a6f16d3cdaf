// The live host frame writer and its clock rules.
#pragma once

#include <cstdint>

// Writes every lane of the live host frame (no replay); pumps first when
// this frame has not pumped yet. Nothing when either pointer is null.
void fill_host_frame(int32_t* host_i32, float* host_f32);

// Microseconds of a performance counter reading, low 32 bits; 0 when the
// frequency is 0. Exact for every counter: a nanosecond counter times a
// million would pass 64 bits after about five hours.
uint32_t host_time_us_from_counter(uint64_t counter, uint64_t frequency);
// The recording presentation's clock from the presented-frame count:
// milliseconds and microseconds, capped at INT32_MAX, 0 when fps is 0.
int32_t host_recording_time_ms(uint64_t presented_frames, uint32_t fps);
int32_t host_recording_time_us(uint64_t presented_frames, uint32_t fps);
