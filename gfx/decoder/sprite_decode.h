// Decoding one sprite file's bytes into straight-alpha RGBA of exactly the
// asked raster, inside the decoder process: what the bytes are (PNG or SVG
// text, whatever the name says), the checks that refuse a file before a
// decoder reads it, and SDL_image's PNG decoder or the SVG rasteriser. What
// the game logs of a refusal or a failure comes back as the answer's
// message, the path left for the game to fill in.
#pragma once

#include <cstdint>

#include "gfx/decoder/decoder_protocol.h"

// Decodes bytes[0..size) as `request` asks into target (width x height x 4
// bytes), filling *answer whatever happens. The pixels are straight alpha
// as the game's page textures blend them: each colour rounded as it is
// premultiplied and again as it is turned back (decoder_round_alpha), so
// that a baked pixel is the same bit for bit wherever it was decoded.
void decoder_decode_sprite(const uint8_t* bytes, uint64_t size, const DecoderRequest& request, uint8_t* target,
                           DecoderAnswer* answer);

// Each pixel's colour premultiplied by its alpha and turned back to
// straight alpha, in the game's two roundings: (c x a + 127) / 255, then
// (p x 255 + a / 2) / a; alpha 0 gives 0, alpha 255 keeps its colour.
void decoder_round_alpha(uint8_t* pixels, uint64_t count);
// The answer's message: before, the path when names_path, after; each cut
// to its field and held to printable ASCII.
void decoder_answer_message(DecoderAnswer* answer, const char* before, int32_t names_path, const char* after);

// The raster decode of a PNG's bytes (signature and a leading IHDR already
// checked) fitted and centred by nearest neighbour into target, which the
// caller has cleared: 1, or 0 with *answer saying why.
int32_t decoder_draw_png(const uint8_t* bytes, uint64_t size, int32_t width, int32_t height, uint8_t* target,
                         DecoderAnswer* answer);
