// The presentation requests the game writes for the host: four i32
// globals, host_req_seq, host_req_flags, host_req_window_w_px and
// host_req_window_h_px, which the host reads after main and after every
// tick. The host acts once for each new sequence, on the first set flag.
// Part of the door between host and game: plain constants.
#pragma once

#include <cstdint>

enum HostRequestFlag : int32_t {
    HOST_REQUEST_WINDOWED = 1,          // a window of window_w_px x window_h_px
    HOST_REQUEST_FULLSCREEN = 2,
    HOST_REQUEST_LOGICAL_MAXIMIZE = 4,  // logical size window_w_px x window_h_px, window maximised
    HOST_REQUEST_LOGICAL_ONLY = 8,      // logical size only
};
