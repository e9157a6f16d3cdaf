// Decodes started as soon as the game names its sprite files, before it
// asks for them: at start-up the game registers every string constant it
// holds, the asset paths among them, long before its loading screen asks
// for each sprite one tick at a time. The decodes run side by side
// (gfx/sprites/sprite_decoder.h) while the main thread goes on; the load that
// asks for the file takes its decode, and checks it as any other. Main
// thread only.
#pragma once

#include <cstdint>

struct SpriteDecodeJob;

// Starts a decode of the file an asset path ("/assets/....png" or ".svg")
// names, at the raster a load at the size the file declares would ask at
// the current sprite raster ratio; nothing for any other text, a file that
// is not there, whose size cannot be read from its first bytes, or that
// the bake's limits would refuse, one already prefetched, or past the
// bound (as many as the sprite table holds, never more than a few dozen).
void gfx_prefetch_sprite(const char* text);

// The prefetched decode of the resolved path when it decodes the raster of
// width x height a bake asks and the file is still the one it opened; any
// other prefetch of the path is ended. Null as well when the decoders have
// spent the folder's budget by now, so that the refusal is the one a decode
// started now meets.
SpriteDecodeJob* gfx_take_prefetched_sprite(const char* resolved, int32_t width, int32_t height);

// Every prefetch not taken ended, its decoder with it.
void gfx_drop_prefetched_sprites();

// What the prefetches have done since the process started.
struct SpritePrefetchCounts {
    int32_t started;    // decodes begun ahead
    int32_t taken;      // given to the bake that asked for them
    int32_t dropped;    // ended untaken: never asked for, asked at another raster, or the file changed
    int32_t pending;    // still held
};
SpritePrefetchCounts gfx_sprite_prefetch_counts();
