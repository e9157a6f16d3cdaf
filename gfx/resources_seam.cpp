// Stand-ins for the sprite resources until they land: every load answers 0
// (none), which each caller already treats as a failed load and degrades
// from (fallback drawing).
#include "gfx/sprites.h"

int32_t gfx_load_sprite(const char*, int32_t, int32_t) { return 0; }
void gfx_release_sprite(int32_t) {}
