#include "gfx/decoder/sprite_content.h"

#include <cstring>

namespace {

constexpr uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
// SVG text is recognised where the image library has always looked for it:
// "<svg" within the first 4 KiB, before any NUL byte. Sprites that loaded
// as SVG text under a raster name keep loading.
constexpr uint64_t kSvgSniffBytes = 4095;

uint32_t read_be32(const uint8_t* p) {
    return (static_cast<uint32_t>(p[0]) << 24) | (static_cast<uint32_t>(p[1]) << 16) |
           (static_cast<uint32_t>(p[2]) << 8) | p[3];
}

bool starts_with(const uint8_t* bytes, uint64_t size, const char* magic, uint64_t n) {
    return size >= n && memcmp(bytes, magic, n) == 0;
}

bool holds_svg_text(const uint8_t* bytes, uint64_t size) {
    const uint64_t n = size < kSvgSniffBytes ? size : kSvgSniffBytes;
    const void* const nul = memchr(bytes, '\0', n);
    const uint64_t text = nul != nullptr ? static_cast<uint64_t>(static_cast<const uint8_t*>(nul) - bytes) : n;
    for (uint64_t i = 0; i + 4 <= text; ++i) {
        if (memcmp(bytes + i, "<svg", 4) == 0) return true;
    }
    return false;
}

// Only to say what a refused file is: the formats a general image decoder
// would have taken.
const char* other_format(const uint8_t* bytes, uint64_t size) {
    if (starts_with(bytes, size, "\xFF\xD8\xFF", 3)) return "jpeg";
    if (starts_with(bytes, size, "GIF87a", 6) || starts_with(bytes, size, "GIF89a", 6)) return "gif";
    if (starts_with(bytes, size, "BM", 2)) return "bmp";
    if (starts_with(bytes, size, "qoif", 4)) return "qoi";
    if (size >= 12 && memcmp(bytes, "RIFF", 4) == 0 && memcmp(bytes + 8, "WEBP", 4) == 0) return "webp";
    if (starts_with(bytes, size, "II*\0", 4) || starts_with(bytes, size, "MM\0*", 4)) return "tiff";
    if (size >= 2 && bytes[0] == 'P' && bytes[1] >= '1' && bytes[1] <= '7') return "pnm";
    if (starts_with(bytes, size, "/* XPM */", 9)) return "xpm";
    return "unknown";
}

}  // namespace

SpriteContent gfx_sprite_content(const uint8_t* bytes, uint64_t size) {
    SpriteContent c{};
    c.kind = SPRITE_CONTENT_REFUSED;
    if (bytes == nullptr || size == 0) {
        c.refused = "empty";
        return c;
    }
    if (starts_with(bytes, size, reinterpret_cast<const char*>(kPngSignature), 8)) {
        // The header chunk comes first in every PNG the standard allows, and
        // only then is the size measured here the size the decoder reads.
        if (size < 8 + 8 + 13 || read_be32(bytes + 8) != 13 || memcmp(bytes + 12, "IHDR", 4) != 0) {
            c.refused = "png-without-leading-ihdr";
            return c;
        }
        c.kind = SPRITE_CONTENT_PNG;
        c.png_width = read_be32(bytes + 16);
        c.png_height = read_be32(bytes + 20);
        return c;
    }
    if (holds_svg_text(bytes, size)) {
        c.kind = SPRITE_CONTENT_SVG;
        return c;
    }
    c.refused = other_format(bytes, size);
    return c;
}
