// What a sprite file holds, decided from its leading bytes before anything
// decodes it. A sprite is a PNG or SVG picture and nothing else: every other
// image format that a general decoder would take is refused here, so that a
// few bytes declaring an enormous picture in some format nobody checks can
// never reach a decoder.
#pragma once

#include <cstdint>

enum SpriteContentKind : int32_t {
    SPRITE_CONTENT_PNG = 0,  // PNG signature, its first chunk a well-formed IHDR
    SPRITE_CONTENT_SVG = 1,  // SVG text
    SPRITE_CONTENT_REFUSED = 2,
};

struct SpriteContent {
    SpriteContentKind kind;
    uint32_t png_width;   // the IHDR's picture size; 0 unless PNG
    uint32_t png_height;
    const char* refused;  // what the bytes are instead, for the log; null unless refused
};

SpriteContent gfx_sprite_content(const uint8_t* bytes, uint64_t size);
