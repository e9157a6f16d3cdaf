/*
 * The frame brackets do no work here; the body's result passes through unchanged.
 */
#include "gfx/writer/command_writer.h"

void gfx_frame_begin() {}

int32_t gfx_frame_end(int32_t body_result) { return body_result; }
