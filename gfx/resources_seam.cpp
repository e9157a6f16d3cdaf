// Stand-ins for the sprite, font and cached-text resources until they land:
// every load answers 0 (none), which each caller already treats as a failed
// load and degrades from (fallback drawing, unmeasured text).
#include "gfx/cached_text.h"
#include "gfx/fonts.h"
#include "gfx/sprites.h"

int32_t gfx_load_sprite(const char*, int32_t, int32_t) { return 0; }
void gfx_release_sprite(int32_t) {}
int32_t kavrin_load_font(const char*, int32_t) { return 0; }
float gfx_text_width(int32_t, const char*) { return 0.0f; }
int32_t gfx_cache_text(int32_t, const char*) { return 0; }
float gfx_cached_text_width(int32_t) { return 0.0f; }
float gfx_cached_text_height(int32_t) { return 0.0f; }
// Without fonts or cached runs a text entry draws nothing.
void gfx_draw_text_entry(const int32_t*, const float*, const uint8_t*, int32_t, int32_t) {}
