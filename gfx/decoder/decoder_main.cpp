// The sprite decoder: one process per sprite file, started by the game,
// which limits its time, memory and system calls and checks its answer.
#include "gfx/decoder/decoder_run.h"
#include "gfx/decoder/sprite_decode.h"

int main() { return decoder_run(decoder_decode_sprite); }
