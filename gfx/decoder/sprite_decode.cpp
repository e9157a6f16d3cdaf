// The content, not the name, decides how a raster-named file is read: SVG
// text goes to the SVG reader, which measures and draws it at the raster
// size; a PNG only to the PNG decoder, once the size its header declares
// is known to fit and its rows are known to end within it; anything else to
// nothing. A file named .svg is read as SVG whatever it holds.
#include "gfx/decoder/sprite_decode.h"

#include <SDL3/SDL_error.h>
#include <SDL3/SDL_iostream.h>
#include <SDL3/SDL_surface.h>
#include <SDL3_image/SDL_image.h>

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "gfx/decoder/png_peak.h"
#include "gfx/decoder/png_rows.h"
#include "gfx/decoder/sprite_content.h"
#include "gfx/decoder/svg_raster.h"

namespace {

constexpr const char* kRefused = "Kavrin resource preparation: kind=sprite event=refused ";

void copy_text(char* out, const char* text) {
    size_t n = 0;
    if (text != nullptr) {
        for (; text[n] != '\0' && n + 1 < static_cast<size_t>(kDecoderTextBytes); ++n) {
            const unsigned char c = static_cast<unsigned char>(text[n]);
            out[n] = c >= 0x20 && c < 0x7F ? static_cast<char>(c) : '?';
        }
    }
    memset(out + n, 0, static_cast<size_t>(kDecoderTextBytes) - n);
}

void refuse_content(DecoderAnswer* answer, const char* status, const char* after) {
    char before[kDecoderTextBytes];
    snprintf(before, sizeof before, "%sstatus=%s path=", kRefused, status);
    answer->outcome = DECODER_REFUSED;
    decoder_answer_message(answer, before, 1, after);
}

// A source is decoded whole before it is scaled to its raster, so what a
// file's header declares is bounded before any decoding: by the sprite
// limits, but never below their defaults, since a source larger than its
// raster is scaled down and lowered raster limits must not refuse the
// sources that always loaded.
constexpr int64_t kDecodeDimensionFloor = 16384;
constexpr int64_t kDecodePixelsFloor = 16777216;

bool declared_size_fits(const DecoderRequest& request, uint32_t width, uint32_t height, DecoderAnswer* answer) {
    const int64_t dimension =
        request.max_dimension > kDecodeDimensionFloor ? request.max_dimension : kDecodeDimensionFloor;
    const int64_t pixels = request.max_pixels > kDecodePixelsFloor ? request.max_pixels : kDecodePixelsFloor;
    // Anything past 31 bits is reported at its largest.
    const int64_t w = width < INT32_MAX ? width : INT32_MAX;
    const int64_t h = height < INT32_MAX ? height : INT32_MAX;
    char after[kDecoderTextBytes];
    if (w > dimension || h > dimension) {
        snprintf(after, sizeof after, " reason=declared-dimensions requested=%dx%d limit=%d", static_cast<int>(w),
                 static_cast<int>(h), static_cast<int>(dimension));
        refuse_content(answer, "source-too-large", after);
        return false;
    }
    const uint64_t count = static_cast<uint64_t>(w) * static_cast<uint64_t>(h);
    if (count > static_cast<uint64_t>(pixels)) {
        snprintf(after, sizeof after, " reason=declared-pixels requested=%llu limit=%d",
                 static_cast<unsigned long long>(count), static_cast<int>(pixels));
        refuse_content(answer, "source-too-large", after);
        return false;
    }
    return true;
}

// The decoder buffers whatever the image data inflates to, so the rows
// are inflated first, no further than the header declares; a PNG whose
// rows go on past it, that no inflate reads, that the decoder would read
// in another framing than the rows check, or whose image data starts with
// an empty chunk, is refused with its line.
bool rows_fit(const uint8_t* file, uint64_t size, DecoderAnswer* answer) {
    uint64_t declared = 0;
    const PngRowsStatus rows = gfx_png_rows_fit(file, size, &declared);
    if (rows == PNG_ROWS_FIT) return true;
    const char* const why = rows == PNG_ROWS_PAST_HEADER ? "png-rows-past-header"
                            : rows == PNG_ROWS_BAD_HEADER ? "png-bad-header"
                            : rows == PNG_ROWS_FRAMING    ? "png-data-framing"
                            : rows == PNG_ROWS_BLOCK_WORK ? "png-block-work"
                            : rows == PNG_ROWS_EMPTY_IDAT ? "png-empty-idat"
                                                          : "png-rows-unreadable";
    char after[kDecoderTextBytes];
    snprintf(after, sizeof after, " content=%s declared_bytes=%llu", why, static_cast<unsigned long long>(declared));
    refuse_content(answer, "unsupported-content", after);
    return false;
}

// The decoder holds its inflated rows, its picture and a pass at the
// header's depth at once, and SDL and the sprite their copies after it: a
// picture whose decode would hold more than the limit is refused, unread,
// with its line. A header no decoder reads is the rows check's to name.
bool decode_peak_fits(const uint8_t* file, uint64_t size, int32_t width, int32_t height, DecoderAnswer* answer) {
    const PngDecodePeak peak = gfx_png_decode_peak(file, size, static_cast<uint32_t>(width > 0 ? width : 0),
                                                   static_cast<uint32_t>(height > 0 ? height : 0));
    if (!peak.header_read || peak.peak <= kPngDecodePeakLimit) return true;
    char after[kDecoderTextBytes];
    snprintf(after, sizeof after, " content=png-decode-memory predicted_bytes=%llu limit=%llu",
             static_cast<unsigned long long>(peak.peak), static_cast<unsigned long long>(kPngDecodePeakLimit));
    refuse_content(answer, "unsupported-content", after);
    return false;
}

void fail(DecoderAnswer* answer, const char* before, int32_t names_path, const char* after) {
    answer->outcome = DECODER_FAILED;
    decoder_answer_message(answer, before, names_path, after);
}

// An SVG picture drawn at exactly the raster size by the one SVG reader
// that also measures SVG sprites. A document that is not a drawing of
// counted shapes is refused before librsvg sees it, with a line saying why.
void draw_svg(const uint8_t* bytes, uint64_t size, int32_t width, int32_t height, uint8_t* target,
              DecoderAnswer* answer) {
    answer->kind = DECODER_KIND_SVG;
    uint8_t* pixels = nullptr;
    const char* refused = nullptr;
    if (!svg_rasterize_checked(bytes, size, width, height, &pixels, &refused)) {
        // No bytes is a file that could not be read; it fails as a parse.
        if (refused != nullptr && bytes != nullptr && size > 0) {
            char after[kDecoderTextBytes];
            snprintf(after, sizeof after, " reason=%s", refused);
            refuse_content(answer, "unsupported-svg", after);
            return;
        }
        fail(answer, "bake_svg_to_rgba_sized: failed to parse ", 1, "");
        return;
    }
    memcpy(target, pixels, static_cast<size_t>(width) * static_cast<size_t>(height) * 4u);
    free(pixels);
    answer->outcome = DECODER_PIXELS;
}

}  // namespace

namespace {
void decode_into(const uint8_t* bytes, uint64_t size, const DecoderRequest& request, uint8_t* target,
                 DecoderAnswer* answer);
}  // namespace

void decoder_answer_message(DecoderAnswer* answer, const char* before, int32_t names_path, const char* after) {
    copy_text(answer->before, before);
    copy_text(answer->after, after);
    answer->names_path = names_path ? 1 : 0;
}

int32_t decoder_draw_png(const uint8_t* bytes, uint64_t size, int32_t width, int32_t height, uint8_t* target,
                         DecoderAnswer* answer) {
    SDL_IOStream* const io = SDL_IOFromConstMem(bytes, static_cast<size_t>(size));
    SDL_Surface* const loaded = io != nullptr ? IMG_LoadPNG_IO(io) : nullptr;
    if (io != nullptr) SDL_CloseIO(io);
    char after[kDecoderTextBytes];
    if (loaded == nullptr) {
        snprintf(after, sizeof after, ": %s", SDL_GetError());
        fail(answer, "bake_raster_to_rgba_sized: IMG_Load failed for ", 1, after);
        return 0;
    }
    SDL_Surface* const rgba = SDL_ConvertSurface(loaded, SDL_PIXELFORMAT_ABGR8888);
    SDL_DestroySurface(loaded);
    if (rgba == nullptr) {
        snprintf(after, sizeof after, ": %s", SDL_GetError());
        fail(answer, "bake_raster_to_rgba_sized: SDL_ConvertSurface failed for ", 1, after);
        return 0;
    }
    const int32_t n = rgba->w;
    const int32_t m = rgba->h;
    if (n < 1 || m < 1) {
        char before[kDecoderTextBytes];
        snprintf(before, sizeof before, "bake_raster_to_rgba_sized: invalid raster size %dx%d in ", n, m);
        fail(answer, before, 1, "");
        SDL_DestroySurface(rgba);
        return 0;
    }
    answer->source_width = n;
    answer->source_height = m;
    answer->decoded_bytes = static_cast<uint64_t>(n) * static_cast<uint64_t>(m) * 4u;
    const float sx = static_cast<float>(width) / static_cast<float>(n);
    const float sy = static_cast<float>(height) / static_cast<float>(m);
    const float s = sx < sy ? sx : sy;
    answer->enlarged = s > 1.0f ? 1 : 0;
    auto drawn = [](float extent, int32_t limit) {
        int32_t d = static_cast<int32_t>(ceilf(extent));
        d = d > 1 ? d : 1;
        return d < limit ? d : limit;
    };
    const int32_t dw = drawn(static_cast<float>(n) * s, width);
    const int32_t dh = drawn(static_cast<float>(m) * s, height);
    const int32_t ox = (width - dw) / 2;
    const int32_t oy = (height - dh) / 2;
    const uint8_t* const src = static_cast<const uint8_t*>(rgba->pixels);
    // Each drawn column's source column, worked out once for every row.
    int32_t* const columns = s == 1.0f ? nullptr : static_cast<int32_t*>(malloc(static_cast<size_t>(dw) * 4u));
    if (s != 1.0f && columns == nullptr) {
        fail(answer, "bake_raster_to_rgba_sized: OOM allocating a column table for ", 1, "");
        SDL_DestroySurface(rgba);
        return 0;
    }
    for (int32_t c = 0; columns != nullptr && c < dw; ++c) {
        int32_t sc = static_cast<int32_t>(static_cast<float>(c) / s);
        columns[c] = sc < 0 ? 0 : (sc > n - 1 ? n - 1 : sc);
    }
    for (int32_t r = 0; r < dh; ++r) {
        int32_t sr = static_cast<int32_t>(static_cast<float>(r) / s);
        sr = sr < 0 ? 0 : (sr > m - 1 ? m - 1 : sr);
        const uint8_t* const row = src + static_cast<size_t>(sr) * static_cast<size_t>(rgba->pitch);
        uint8_t* const out = target + (static_cast<size_t>(oy + r) * static_cast<size_t>(width) + ox) * 4u;
        if (s == 1.0f) {
            // Column c is source column c: the row as it is.
            memcpy(out, row, static_cast<size_t>(dw) * 4u);
            continue;
        }
        for (int32_t c = 0; c < dw; ++c) {
            memcpy(out + static_cast<size_t>(c) * 4u, row + static_cast<size_t>(columns[c]) * 4u, 4);
        }
    }
    free(columns);
    SDL_DestroySurface(rgba);
    return 1;
}

void decoder_round_alpha(uint8_t* pixels, uint64_t count) {
    for (uint64_t i = 0; i < count; ++i) {
        uint8_t* const p = pixels + i * 4;
        const uint32_t a = p[3];
        if (a == 255) continue;
        for (int32_t c = 0; c < 3; ++c) {
            // Premultiplied, then back: a premultiplied channel never
            // exceeds its alpha, so the result stays within a byte.
            const uint32_t premultiplied = a == 0 ? 0 : (p[c] * a + 127) / 255;
            p[c] = a == 0 ? 0 : static_cast<uint8_t>((premultiplied * 255u + a / 2) / a);
        }
    }
}

void decoder_decode_sprite(const uint8_t* bytes, uint64_t size, const DecoderRequest& request, uint8_t* target,
                           DecoderAnswer* answer) {
    decode_into(bytes, size, request, target, answer);
    if (answer->outcome == DECODER_PIXELS) {
        decoder_round_alpha(target, static_cast<uint64_t>(request.width) * static_cast<uint64_t>(request.height));
    }
}

namespace {

void decode_into(const uint8_t* bytes, uint64_t size, const DecoderRequest& request, uint8_t* target,
                 DecoderAnswer* answer) {
    *answer = DecoderAnswer{};
    answer->magic = kDecoderAnswerMagic;
    answer->version = kDecoderProtocolVersion;
    answer->outcome = DECODER_FAILED;
    answer->kind = request.svg_name ? DECODER_KIND_SVG : DECODER_KIND_PNG;
    answer->width = request.width;
    answer->height = request.height;
    answer->pixel_bytes =
        static_cast<uint64_t>(request.width) * static_cast<uint64_t>(request.height) * 4u;
    if (request.svg_name) {
        draw_svg(bytes, size, request.width, request.height, target, answer);
        return;
    }
    const SpriteContent content = gfx_sprite_content(bytes, size);
    if (content.kind == SPRITE_CONTENT_SVG) {
        draw_svg(bytes, size, request.width, request.height, target, answer);
        return;
    }
    if (content.kind != SPRITE_CONTENT_PNG) {
        char after[kDecoderTextBytes];
        snprintf(after, sizeof after, " content=%s", content.refused);
        refuse_content(answer, "unsupported-content", after);
        return;
    }
    if (!declared_size_fits(request, content.png_width, content.png_height, answer) ||
        !decode_peak_fits(bytes, size, request.width, request.height, answer) || !rows_fit(bytes, size, answer)) {
        return;
    }
    if (decoder_draw_png(bytes, size, request.width, request.height, target, answer)) {
        answer->outcome = DECODER_PIXELS;
    }
}

}  // namespace
