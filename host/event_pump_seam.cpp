// Stand-in for the live event pump until the window lands: no events, no
// quit, and an untouched host frame.
#include "host/event_pump.h"

int32_t pump_events_once() { return 0; }
void fill_host_frame(int32_t*, float*) {}
void host_frame_end() {}
