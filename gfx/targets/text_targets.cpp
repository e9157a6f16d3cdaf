#include "gfx/targets/text_targets.h"

#include <SDL3/SDL_render.h>

#include <cmath>
#include <cstring>

#include "gfx/text/cached_text.h"
#include "gfx/text/fonts.h"
#include "gfx/primitives/render_grid.h"
#include "gfx/device/gfx_state.h"
#include "gfx/targets/target_slots.h"
#include "gfx/primitives/view_areas.h"
#include "gfx/primitives/glyph_draw.h"
#include "gfx/primitives/soft_blend.h"

namespace {

enum TextKind : int32_t { TEXT_SPAN = 1, TEXT_RUN = 2 };

// What a target shows; two draws with equal keys draw the same pixels.
struct TextKey {
    int32_t kind;                  // TextKind
    int32_t font;                  // FontHandle of the span, or of the run's font
    int32_t slot;                  // font slot
    const SDL_Texture* atlas;      // the slot's atlas when drawn: a rebake makes another
    int32_t raster_size;
    int32_t run;                   // run entry; -1 for a span
    int32_t first_glyph;           // where the run's layout lies: laid out again, it moves
    int32_t glyph_count;
    int32_t length;                // span bytes (up to its NUL); 0 for a run
    char bytes[kTextTargetBytes];  // the span's bytes; zero past length
    float x;                       // the place, logical units
    float y;
    uint32_t surface_generation;
    uint32_t renderer_generation;
    int32_t density_generation;
    int32_t display_generation;
};

struct TextTarget {
    int32_t in_use;
    TextKey key;
    uint64_t frame;        // the last frame that drew it
    SDL_Texture* texture;  // owned; null while the text was seen in one frame only
    int32_t failed;        // 1: no target could be made; its glyphs are drawn
    float left;            // whole logical units: where the texture's top-left lands
    float top;
    int32_t width;         // texture size, pixels (= logical units)
    int32_t height;
    int32_t readable;      // 1: the texture is a copy whose texels the drawer blends itself
};

struct TargetTable {
    TextTarget targets[kTextTargets];
    GfxTextTargetStats stats;
};

TargetTable g_targets;

bool same_key(const TextKey& a, const TextKey& b) {
    return a.kind == b.kind && a.font == b.font && a.slot == b.slot && a.atlas == b.atlas &&
           a.raster_size == b.raster_size && a.run == b.run && a.first_glyph == b.first_glyph &&
           a.glyph_count == b.glyph_count && a.length == b.length && memcmp(a.bytes, b.bytes, sizeof a.bytes) == 0 &&
           a.x == b.x && a.y == b.y && a.surface_generation == b.surface_generation &&
           a.renderer_generation == b.renderer_generation && a.density_generation == b.density_generation &&
           a.display_generation == b.display_generation;
}

TextTarget* find(const TextKey& key) {
    for (TextTarget& t : g_targets.targets) {
        if (t.in_use && same_key(t.key, key)) return &t;
    }
    return nullptr;
}

uint64_t current_frame() { return gfx_state()->presented_frames; }

TextKey base_key(int32_t kind, int32_t font, int32_t slot, float x, float y) {
    const FontSlot* const f = gfx_font_slot(slot);
    const GfxState* const g = gfx_state();
    TextKey k{};
    k.kind = kind;
    k.font = font;
    k.slot = slot;
    k.atlas = f->atlas;
    k.raster_size = f->raster_size;
    k.run = -1;
    k.x = x;
    k.y = y;
    k.surface_generation = g->surface_generation;
    k.renderer_generation = g->renderer_generation;
    k.density_generation = g->density_generation;
    k.display_generation = g->display_generation;
    return k;
}

// Makes t's texture to hold box (logical units) and draws the glyphs into
// it with `draw`(x, y), the text's origin inside the texture: white, their
// coverage in alpha, composed over a transparent white as they would be
// over the picture. False (and nothing kept) when that cannot be done.
template <typename Draw>
bool make(TextTarget* t, SDL_Renderer* renderer, const SDL_FRect& box, Draw draw) {
    // One transparent pixel around the glyphs: the copy's edges land on
    // nothing the glyphs wrote.
    const double left = std::floor(static_cast<double>(box.x)) - 1.0;
    const double top = std::floor(static_cast<double>(box.y)) - 1.0;
    const double right = std::ceil(static_cast<double>(box.x) + box.w) + 1.0;
    const double bottom = std::ceil(static_cast<double>(box.y) + box.h) + 1.0;
    if (!(right - left <= kTextTargetSide) || !(bottom - top <= kTextTargetSide)) return false;
    if (!gfx_whole_unit(static_cast<float>(left)) || !gfx_whole_unit(static_cast<float>(top))) return false;
    const int32_t w = static_cast<int32_t>(right - left);
    const int32_t h = static_cast<int32_t>(bottom - top);
    SDL_Texture* const texture = gfx_target_render(renderer, w, h, SDL_BLENDMODE_BLEND, [&] {
        SDL_SetRenderDrawColor(renderer, 255, 255, 255, 0);
        const bool cleared = SDL_RenderClear(renderer);
        if (cleared) draw(static_cast<float>(-left), static_cast<float>(-top));
        return cleared;
    });
    if (texture == nullptr) return false;
    SDL_SetTextureScaleMode(texture, SDL_SCALEMODE_NEAREST);
    // On the software renderer a text's colour makes its copy the
    // renderer's modulated blit, pixel by pixel; the drawer blends the
    // texels itself with that blit's formula, from a copy it can read.
    SDL_Texture* const readable = gfx_software_grid(renderer) ? gfx_soft_readable_copy(renderer, texture, nullptr, false)
                                                              : nullptr;
    t->readable = readable != nullptr ? 1 : 0;
    t->texture = readable != nullptr ? readable : texture;
    t->left = static_cast<float>(left);
    t->top = static_cast<float>(top);
    t->width = w;
    t->height = h;
    g_targets.stats.made += 1;
    g_targets.stats.live += 1;
    return true;
}

// Blended by the drawer where it can reach the renderer's pixels: untinted
// as the renderer's vectorised copy blends, else as its modulated one.
bool blend_here(const TextTarget* t, SDL_Renderer* renderer, uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
    GfxSoftCanvas canvas{};
    if (!t->readable || !gfx_soft_canvas_open(renderer, &canvas)) return false;
    void* pixels = nullptr;
    int pitch = 0;
    const bool locked = SDL_LockTexture(t->texture, nullptr, &pixels, &pitch);
    if (locked) {
        const int32_t x = static_cast<int32_t>(t->left);
        const int32_t y = static_cast<int32_t>(t->top);
        const uint8_t modulate[4] = {r, g, b, a};
        if ((r & g & b & a) == 0xFF) {
            gfx_soft_blend(canvas, pixels, pitch, 0, 0, x, y, t->width, t->height, SOFT_BLEND_VECTOR);
        } else {
            gfx_soft_blend_modulated(canvas, pixels, pitch, 0, 0, x, y, t->width, t->height, modulate);
        }
        SDL_UnlockTexture(t->texture);
    }
    gfx_soft_canvas_close(&canvas);
    return locked;
}

void copy(const TextTarget* t, SDL_Renderer* renderer, uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
    const SDL_FRect dst{t->left, t->top, static_cast<float>(t->width), static_cast<float>(t->height)};
    if (!blend_here(t, renderer, r, g, b, a)) {
        SDL_SetTextureColorMod(t->texture, r, g, b);
        SDL_SetTextureAlphaMod(t->texture, a);
        SDL_RenderTexture(renderer, t->texture, nullptr, &dst);
    }
    gfx_view_area_rect(VIEW_AREA_TEXT_COPY, dst.x, dst.y, dst.w, dst.h, (r & g & b & a) != 0xFF);
    g_targets.stats.copies += 1;
}

// The common walk: the target of key drawn (1), or 0 with the text seen.
// `box` gives the glyphs' box at the text's place, `draw` draws them.
template <typename Box, typename Draw>
int32_t draw_through(const TextKey& key, SDL_Renderer* renderer, uint8_t r, uint8_t g, uint8_t b, uint8_t a,
                     Box box, Draw draw) {
    const uint64_t frame = current_frame();
    TextTarget* t = find(key);
    if (t == nullptr) {
        t = gfx_target_take(g_targets.targets, &g_targets.stats.live);
        t->in_use = 1;
        t->key = key;
        t->frame = frame;
        return 0;
    }
    const uint64_t seen = t->frame;
    t->frame = frame;
    if (t->failed) return 0;
    if (t->texture == nullptr) {
        // Seen before in this frame only: it has not stayed put yet.
        if (seen == frame) return 0;
        SDL_FRect area{};
        if (!box(&area) || !make(t, renderer, area, draw)) {
            t->failed = 1;
            return 0;
        }
    }
    copy(t, renderer, r, g, b, a);
    return 1;
}

SDL_Renderer* pixel_grid_renderer() {
    SDL_Renderer* const renderer = gfx_renderer();
    return renderer != nullptr && gfx_unit_is_pixel(renderer) ? renderer : nullptr;
}

}  // namespace

int32_t gfx_text_target_span(int32_t font, const char* text, int32_t length, float x, float y, uint8_t r,
                             uint8_t g, uint8_t b, uint8_t a) {
    SDL_Renderer* const renderer = pixel_grid_renderer();
    if (renderer == nullptr || text == nullptr || length <= 0) return 0;
    const int32_t slot = gfx_font_from_handle(font);
    const FontSlot* const f = gfx_font_slot(slot);
    if (f == nullptr || f->atlas == nullptr) return 0;
    const int32_t n = static_cast<int32_t>(strnlen(text, static_cast<size_t>(length)));
    if (n <= 0 || n > kTextTargetBytes) return 0;
    TextKey key = base_key(TEXT_SPAN, font, slot, x, y);
    key.length = n;
    memcpy(key.bytes, text, static_cast<size_t>(n));
    return draw_through(
        key, renderer, r, g, b, a, [&](SDL_FRect* box) { return gfx_text_span_box(slot, text, n, x, y, box) != 0; },
        [&](float dx, float dy) { gfx_draw_text_immediate(font, text, n, x + dx, y + dy, 1.0f, 1.0f, 1.0f, 1.0f); });
}

int32_t gfx_text_target_run(int32_t entry, int32_t slot, float x, float y, uint8_t r, uint8_t g, uint8_t b,
                            uint8_t a) {
    SDL_Renderer* const renderer = pixel_grid_renderer();
    const CachedTextRun* const run = gfx_cached_text_run(entry);
    const FontSlot* const f = gfx_font_slot(slot);
    if (renderer == nullptr || run == nullptr || f == nullptr || f->atlas == nullptr) return 0;
    const GlyphQuad* const quads = gfx_cached_text_glyphs(run->first_glyph);
    if (quads == nullptr || run->glyph_count <= 0) return 0;
    TextKey key = base_key(TEXT_RUN, run->font, slot, x, y);
    key.run = entry;
    key.first_glyph = run->first_glyph;
    key.glyph_count = run->glyph_count;
    const auto box = [&](SDL_FRect* out) {
        float x0 = quads[0].x0, y0 = quads[0].y0, x1 = quads[0].x1, y1 = quads[0].y1;
        for (int32_t k = 1; k < run->glyph_count; ++k) {
            x0 = quads[k].x0 < x0 ? quads[k].x0 : x0;
            y0 = quads[k].y0 < y0 ? quads[k].y0 : y0;
            x1 = quads[k].x1 > x1 ? quads[k].x1 : x1;
            y1 = quads[k].y1 > y1 ? quads[k].y1 : y1;
        }
        *out = SDL_FRect{x + x0, y + y0, x1 - x0, y1 - y0};
        return std::isfinite(out->x) && std::isfinite(out->y) && std::isfinite(out->w) && std::isfinite(out->h);
    };
    return draw_through(key, renderer, r, g, b, a, box, [&](float dx, float dy) {
        gfx_draw_cached_text(entry, slot, x + dx, y + dy, 255, 255, 255, 255);
    });
}

void gfx_text_targets_release() {
    for (TextTarget& t : g_targets.targets) gfx_target_drop(&t, &g_targets.stats.live);
}

GfxTextTargetStats gfx_text_target_stats() { return g_targets.stats; }
