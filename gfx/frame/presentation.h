// Presentation requests from the game (window size, fullscreen, logical
// size) and the window operations that carry them out.
#pragma once

#include <cstdint>

#include "host/guest_api/host_requests.h"

struct HostRequest {
    int32_t seq;          // acted on once per new value
    int32_t flags;        // HostRequestFlag bits; the first set flag wins
    int32_t window_w_px;  // for flags 1, 4 and 8
    int32_t window_h_px;
};

// The first call only remembers the sequence; later calls act once for each
// new sequence, on the first set flag.
void gfx_apply_presentation_request(const HostRequest* request);
// Forgets the remembered sequence; graphics start-up calls it so that each
// run starts unseen.
void gfx_presentation_requests_reset();

// The full recomputation of the display metrics, then the sprites and the
// fonts marked to be baked again when their raster changed: they are marked
// once the new ratios are in place, so that the decodes the sprites start
// ask for the raster their next bake needs. No effect without a window.
void gfx_update_display_metrics();

// 1 done, 0 failed or no window.
int32_t gfx_maximize_window(int32_t maximize);
// Sets the logical size and sizes the window to it (the hidden recording
// window keeps its size).
void gfx_resize_window(int32_t width, int32_t height);
