/*
 * Turns text into textured quads cut from a font's glyph atlas, in two ways. Plain byte spans go
 * through walk_span, which moves a pen over the characters and hands each visible glyph's
 * destination and atlas rectangles to a callback: gfx_draw_text_immediate draws them and
 * gfx_text_span_box only gathers their bounds, so both share one layout. Runs already laid out in
 * the text cache skip that walk; gfx_draw_cached_text fills the shared g_vertices array batch by
 * batch and submits it with a fixed index list. Both drawing paths also report each glyph to the
 * drawn-area count.
 */
#include "gfx/primitives/glyph_draw.h"

#include <SDL3/SDL_render.h>

#include <cmath>

#include "gfx/text/cached_text.h"
#include "gfx/text/fonts.h"
#include "gfx/device/gfx_state.h"
#include "gfx/primitives/view_areas.h"

namespace {

constexpr int32_t kBatchVertices = 4 * kTextDrawBatchQuads;
constexpr int32_t kBatchIndices = 6 * kTextDrawBatchQuads;

// Two triangles per quad (0, 1, 2 and 0, 2, 3), the same for every batch.
const int* batch_indices() {
    static const struct Indices {
        int v[kBatchIndices];
        Indices() : v() {
            for (int q = 0; q < kTextDrawBatchQuads; ++q) {
                const int base = 4 * q;
                const int at = 6 * q;
                v[at + 0] = base + 0;
                v[at + 1] = base + 1;
                v[at + 2] = base + 2;
                v[at + 3] = base + 0;
                v[at + 4] = base + 2;
                v[at + 5] = base + 3;
            }
        }
    } indices;
    return indices.v;
}

// One scratch array for every batch, refilled while earlier batches may still be queued; that
// works because SDL_RenderGeometry copies the vertices as it queues them.
SDL_Vertex g_vertices[kBatchVertices];

// The span a texture coordinate pair covers, snapped to whole texels of an
// atlas of `side` texels: (start, end) in 0..1.
void snap_span(float c0, float c1, float side, float* start, float* end) {
    // The length is truncated by itself rather than the far end: texels 10.6 to 15.2 give a start
    // of 10 and an extent of 4, so the span ends at 14, not 15. walk_span cuts its source
    // rectangles the same way.
    const float first = std::trunc(c0 * side);
    const float extent = std::trunc((c1 - c0) * side);
    *start = first / side;
    *end = (first + extent) / side;
}

}  // namespace

uint8_t gfx_text_colour_byte(float c) {
    const float clamped = c > 0.0f ? (c < 1.0f ? c : 1.0f) : 0.0f;
    return static_cast<uint8_t>(clamped * 255.0f);
}

namespace {

// Calls glyph(dst, src) for every glyph of a byte span in font slot f drawn
// at (x, y): its destination in logical units and its atlas texels.
template <typename Glyph>
void walk_span(const FontSlot* f, const char* text, int32_t length, float x, float y, Glyph glyph) {
    const float ratio = f->raster_ratio;
    const float side = static_cast<float>(f->atlas_side);
    // stb_truetype's descent is normally negative, so subtracting it adds: 800, -200 and a gap of
    // 0 at scale 0.02 make 20 raster pixels.
    const float line_advance = static_cast<float>(f->ascent - f->descent + f->line_gap) * f->pixel_scale;
    // The pen runs in raster pixels, as the baked metrics do, and the quads are divided by the
    // ratio afterwards. At ratio 2, x = 10 starts the pen at 20.
    float pen_x = x * ratio;
    float pen_y = static_cast<float>(f->ascent) * f->pixel_scale + y * ratio;
    for (int32_t i = 0; i < length && text[i] != '\0'; ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == '\n') {
            pen_x = x * ratio;
            pen_y += line_advance;
            continue;
        }
        // A skipped byte does not move the pen, so the following glyph closes up to the previous
        // one.
        if (c < 32 || c > 126) continue;
        stbtt_aligned_quad q;
        stbtt_GetBakedQuad(f->baked, f->atlas_side, f->atlas_side, c - kFontFirstChar, &pen_x, &pen_y, &q, 0);
        const float x0 = q.x0 / ratio;
        const float y0 = q.y0 / ratio;
        const SDL_FRect dst{x0, y0, q.x1 / ratio - x0, q.y1 / ratio - y0};
        const SDL_FRect src{std::trunc(side * q.s0), std::trunc(side * q.t0), std::trunc((q.s1 - q.s0) * side),
                            std::trunc((q.t1 - q.t0) * side)};
        // A space has an empty box: stbtt_GetBakedQuad has already advanced the pen for it, but no
        // glyph is reported.
        if (dst.w > 0.0f && dst.h > 0.0f && src.w > 0.0f && src.h > 0.0f) glyph(dst, src);
    }
}

}  // namespace

void gfx_draw_text_immediate(int32_t font, const char* text, int32_t length, float x, float y,
                             float r, float g, float b, float a) {
    if (text == nullptr || !gfx_prepare_font(font)) return;
    const FontSlot* f = gfx_font_slot(gfx_font_from_handle(font));
    SDL_Renderer* renderer = gfx_renderer();
    if (f->atlas == nullptr || renderer == nullptr) return;
    SDL_SetTextureBlendMode(f->atlas, SDL_BLENDMODE_BLEND);
    SDL_SetTextureColorMod(f->atlas, gfx_text_colour_byte(r), gfx_text_colour_byte(g), gfx_text_colour_byte(b));
    SDL_SetTextureAlphaMod(f->atlas, gfx_text_colour_byte(a));
    const bool modulated = (gfx_text_colour_byte(r) & gfx_text_colour_byte(g) & gfx_text_colour_byte(b) &
                            gfx_text_colour_byte(a)) != 0xFF;
    walk_span(f, text, length, x, y, [&](const SDL_FRect& dst, const SDL_FRect& src) {
        SDL_RenderTexture(renderer, f->atlas, &src, &dst);
        gfx_view_area_rect(VIEW_AREA_GLYPHS, dst.x, dst.y, dst.w, dst.h, modulated);
    });
}

int32_t gfx_text_span_box(int32_t slot, const char* text, int32_t length, float x, float y, SDL_FRect* box) {
    const FontSlot* f = gfx_font_slot(slot);
    // The side is a divisor inside stbtt_GetBakedQuad, so it must be positive. This early return
    // leaves *box untouched, whereas a span without visible glyphs sets it to zeros.
    if (f == nullptr || text == nullptr || f->atlas_side <= 0) return 0;
    float x0 = 0.0f, y0 = 0.0f, x1 = 0.0f, y1 = 0.0f;
    int32_t glyphs = 0;
    walk_span(f, text, length, x, y, [&](const SDL_FRect& dst, const SDL_FRect&) {
        if (glyphs == 0 || dst.x < x0) x0 = dst.x;
        if (glyphs == 0 || dst.y < y0) y0 = dst.y;
        if (glyphs == 0 || dst.x + dst.w > x1) x1 = dst.x + dst.w;
        if (glyphs == 0 || dst.y + dst.h > y1) y1 = dst.y + dst.h;
        glyphs += 1;
    });
    *box = SDL_FRect{x0, y0, x1 - x0, y1 - y0};
    return glyphs > 0 ? 1 : 0;
}

void gfx_draw_cached_text(int32_t entry, int32_t slot, float x, float y, uint8_t r, uint8_t g, uint8_t b,
                          uint8_t a) {
    const CachedTextRun* run = gfx_cached_text_run(entry);
    const FontSlot* f = gfx_font_slot(slot);
    SDL_Renderer* renderer = gfx_renderer();
    if (run == nullptr || f == nullptr || f->atlas == nullptr || renderer == nullptr) return;
    const GlyphQuad* quads = gfx_cached_text_glyphs(run->first_glyph);
    if (quads == nullptr || run->glyph_count <= 0) return;

    // The colour travels in the vertices because SDL_RenderGeometry ignores the texture's colour
    // and alpha modulation, so values left by gfx_draw_text_immediate have no effect here.
    const SDL_FColor colour{r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f};
    const float side = static_cast<float>(f->atlas_side);
    const int* indices = batch_indices();
    int32_t done = 0;
    while (done < run->glyph_count) {
        // A run of 600 glyphs goes out as 256, 256 and 88.
        const int32_t n =
            run->glyph_count - done < kTextDrawBatchQuads ? run->glyph_count - done : kTextDrawBatchQuads;
        for (int32_t k = 0; k < n; ++k) {
            const GlyphQuad& q = quads[done + k];
            float u_left = 0.0f;
            float u_right = 0.0f;
            float v_top = 0.0f;
            float v_bottom = 0.0f;
            snap_span(q.s0, q.s1, side, &u_left, &u_right);
            snap_span(q.t0, q.t1, side, &v_top, &v_bottom);
            SDL_Vertex* v = &g_vertices[4 * k];
            v[0] = SDL_Vertex{{x + q.x0, y + q.y0}, colour, {u_left, v_top}};
            v[1] = SDL_Vertex{{x + q.x1, y + q.y0}, colour, {u_right, v_top}};
            v[2] = SDL_Vertex{{x + q.x1, y + q.y1}, colour, {u_right, v_bottom}};
            v[3] = SDL_Vertex{{x + q.x0, y + q.y1}, colour, {u_left, v_bottom}};
        }
        SDL_RenderGeometry(renderer, f->atlas, g_vertices, 4 * n, indices, 6 * n);
        for (int32_t k = 0; k < n; ++k) {
            const SDL_FPoint corners[4] = {g_vertices[4 * k].position, g_vertices[4 * k + 1].position,
                                           g_vertices[4 * k + 2].position, g_vertices[4 * k + 3].position};
            gfx_view_area_quad(VIEW_AREA_GLYPHS, corners, (r & g & b & a) != 0xFF);
        }
        done += n;
    }
}
