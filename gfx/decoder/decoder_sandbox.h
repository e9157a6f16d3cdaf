// The system calls a sprite decoder may make, fixed before it reads a byte
// of the file: whatever librsvg, cairo, SDL_image or zlib do with a file's
// bytes, the decoder cannot open a file for writing or make one, open a
// socket, run another program, start a process or signal one other than
// itself. A call outside the filter ends the decoder at once (SIGSYS),
// which the game reads as a refusal.
#pragma once

#include <cstdint>

// Also has the decoder end with the game that started it. 1 when the filter
// is in place; 0 when it could not be installed, when the decoder must not
// go on.
int32_t decoder_enter_sandbox();
