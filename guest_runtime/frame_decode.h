// The game's ends of the host interface: decoding the host frame into
// runtime_frame at the start of every tick, and writing presentation
// requests for the host.
#pragma once

#include <cstdint>

#include "host/guest_api/name_key.h"

// Rebuilds every field of the scalar record `record` (runtime_frame) from
// host_i32 and host_f32 through the registry's setters. index and count
// are the record-argument form's and are not used.
void decode_runtime_frame(NameKey record, int32_t index, int32_t count);
// 1 once the host has reported a usable display size.
int32_t display_ready();
// Asks for a window of the given size; the title is not used. Returns 1.
int32_t host_request_window(int32_t width, int32_t height, NameKey title);
// Asks for a logical presentation size and a maximised window. Returns 0.
int32_t host_request_logical_size(int32_t width, int32_t height);
