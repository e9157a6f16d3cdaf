// Pressure plates that hold gates open, and which fences block whom.
#pragma once

#include <cstdint>

// Refreshes every plate's hold from where the dog stands at the start of the
// tick: 300 while the dog is on it, then one less per tick.
void update_latches();

// The plate grown by 8 px on every side contains the dog, borders included.
bool dog_on_plate(int32_t latch);

// The latch exists and its hold is still running. A fence link of -1, or a
// plate the layout never made, is never held.
bool latch_held(int32_t latch);

// Plain fences and hurdles block sheep; gates do unless their plate is held.
bool fence_blocks_sheep(int32_t fence);

// Plain fences block the dog, hurdles never, gates unless their plate is held.
bool fence_blocks_dog(int32_t fence);
