// Presentation requests from the game (window size, fullscreen, logical size).
#pragma once

#include <cstdint>

struct HostRequest {
    int32_t seq;          // acted on once per new value
    int32_t flags;        // first set flag wins: 1 windowed, 2 fullscreen, 4 logical+maximise, 8 logical only
    int32_t window_w_px;  // for flag 1
    int32_t window_h_px;  // for flag 1
};

void gfx_apply_presentation_request(const HostRequest* request);
