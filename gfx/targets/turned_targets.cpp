#include "gfx/targets/turned_targets.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "gfx/primitives/render_grid.h"
#include "gfx/device/gfx_state.h"
#include "gfx/targets/target_slots.h"
#include "gfx/primitives/view_areas.h"
#include "gfx/primitives/soft_blend.h"

// What decides a target's pixels.
struct TurnedName {
    const SDL_Texture* page;  // the page the quad samples
    uint32_t bake_serial;     // the sprite's bake: a bake in place (its file changed) makes another
    int32_t texels[8];        // each corner's texel (x, y), as the renderer cuts the coordinates
    int32_t corners[8];       // each corner's pixel (x, y) less the least x and the least y
    float colour[4];          // the quad's tint and alpha, modulated into the copy's texels
};

struct TurnedTarget {
    int32_t in_use;
    TurnedName name;
    int32_t width;            // the corners' extent, pixels
    int32_t height;
    uint32_t surface_generation;
    uint32_t renderer_generation;
    uint64_t frame;           // the last frame that drew from it
    SDL_Texture* texture;     // owned
    int32_t readable;         // 1: the texture is a copy whose texels the drawer blends itself
    GfxSoftBlend blend;       // how, when it does: as the renderer copies the texels, modulated or not
    int32_t failed;           // 1: no target could be made; the quad is batched
    // The texels that are not wholly transparent, read back once it is made
    // (spans_read 0 when that failed): the rows first_row .. last_row - 1
    // hold them, and in each band of kTurnedBandRows rows the columns
    // span_left .. span_right - 1 (a small target is one band of all its
    // rows). Only they are copied.
    int32_t spans_read;
    int32_t first_row;
    int32_t last_row;
    int16_t span_left[kTurnedTargetSide / kTurnedBandRows];
    int16_t span_right[kTurnedTargetSide / kTurnedBandRows];
};

namespace {

struct TargetTable {
    TurnedTarget sets[kTurnedTargetSets][kTurnedTargetWays];  // small targets
    TurnedTarget large[kTurnedLargeTargets];
    GfxTurnedTargetStats stats;
};

TargetTable g_targets;

// Where the corners of a quad land: the renderer's integer pixels and its
// integer texels, and their bounds.
struct TurnedPlace {
    int32_t x[4];
    int32_t y[4];
    int32_t left;
    int32_t top;
    int32_t width;
    int32_t height;
};

// Corners far inside an int, so that cutting them is defined and their
// differences cannot overflow.
constexpr float kCornerLimit = 1073741824.0f;

// The corners as the software renderer cuts them on the pixel grid (a
// render scale of 1): toward zero. False when one is not finite or far off.
bool place_of(const SDL_Vertex q[4], TurnedPlace* p) {
    for (int32_t i = 0; i < 4; ++i) {
        const float x = q[i].position.x;
        const float y = q[i].position.y;
        if (!(std::fabs(x) < kCornerLimit && std::fabs(y) < kCornerLimit)) return false;
        p->x[i] = static_cast<int32_t>(x);
        p->y[i] = static_cast<int32_t>(y);
    }
    int32_t right = p->x[0];
    int32_t bottom = p->y[0];
    p->left = p->x[0];
    p->top = p->y[0];
    for (int32_t i = 1; i < 4; ++i) {
        p->left = p->x[i] < p->left ? p->x[i] : p->left;
        p->top = p->y[i] < p->top ? p->y[i] : p->top;
        right = p->x[i] > right ? p->x[i] : right;
        bottom = p->y[i] > bottom ? p->y[i] : bottom;
    }
    p->width = right - p->left;
    p->height = bottom - p->top;
    return true;
}

bool same_colour(const SDL_FColor& a, const SDL_FColor& b) { return memcmp(&a, &b, sizeof a) == 0; }

// Whether the software renderer takes the quad's two triangles (0, 1, 2)
// and (0, 2, 3) for a rectangle and copies it: its own test, on the same
// floats, so that what it copies stays in the batch.
bool taken_for_rectangle(const SDL_Vertex q[4]) {
    const int32_t first[3] = {0, 1, 2};
    const int32_t k[3] = {0, 2, 3};
    const auto x = [q](int32_t i) { return q[i].position.x; };
    const auto y = [q](int32_t i) { return q[i].position.y; };
    int32_t a = 0;
    if (x(k[0]) <= x(k[1]) && y(k[0]) <= y(k[1])) {
        a = x(k[0]) <= x(k[2]) && y(k[0]) <= y(k[2]) ? k[0] : k[2];
    } else {
        a = x(k[1]) <= x(k[2]) && y(k[1]) <= y(k[2]) ? k[1] : k[2];
    }
    int32_t b = 0;
    if (x(k[0]) >= x(k[1]) && y(k[0]) >= y(k[1])) {
        b = x(k[0]) >= x(k[2]) && y(k[0]) >= y(k[2]) ? k[0] : k[2];
    } else {
        b = x(k[1]) >= x(k[2]) && y(k[1]) >= y(k[2]) ? k[1] : k[2];
    }
    const auto third = [a, b](const int32_t t[3]) {
        if (t[0] != a && t[0] != b) return t[0];
        if (t[1] != a && t[1] != b) return t[1];
        return t[2];
    };
    const auto square = [&](int32_t c) {
        return (x(a) == x(c) && y(b) == y(c)) || (y(a) == y(c) && x(b) == x(c));
    };
    return square(third(k)) && square(third(first));
}

uint32_t hash_of(const TurnedName& n) {
    // FNV-1a over the name's 32-bit words (a word at a time: the walk asks
    // for a name per turned quad); the name has no padding between its
    // fields' values that could differ (it is zeroed before it is filled).
    static_assert(sizeof n % sizeof(uint32_t) == 0, "the name is whole words");
    const uint8_t* const bytes = reinterpret_cast<const uint8_t*>(&n);
    uint32_t h = 2166136261u;
    for (size_t i = 0; i < sizeof n; i += sizeof(uint32_t)) {
        uint32_t word = 0;
        memcpy(&word, bytes + i, sizeof word);
        h = (h ^ word) * 16777619u;
    }
    return h ^ (h >> 15);
}

// Small targets are copied as one band, large ones in bands of rows.
int32_t band_count(const TurnedTarget* t) {
    return t->width * t->height > kTurnedSmallArea ? (t->height + kTurnedBandRows - 1) / kTurnedBandRows : 1;
}

// Where the target's texels are not wholly transparent, from its pixels as
// the renderer holds them. Blending a wholly transparent texel leaves the
// pixel as it was, in either blender, so the copy leaves those texels out.
void read_spans(TurnedTarget* t, SDL_Renderer* renderer) {
    SDL_Surface* read = SDL_RenderReadPixels(renderer, nullptr);
    if (read == nullptr) return;
    if (read->format != SDL_PIXELFORMAT_ARGB8888) {
        SDL_Surface* const converted = SDL_ConvertSurface(read, SDL_PIXELFORMAT_ARGB8888);
        SDL_DestroySurface(read);
        read = converted;
        if (read == nullptr) return;
    }
    if (read->w != t->width || read->h != t->height) {
        SDL_DestroySurface(read);
        return;
    }
    const int32_t bands = band_count(t);
    const int32_t band_rows = bands == 1 ? t->height : kTurnedBandRows;
    t->first_row = t->height;
    t->last_row = 0;
    for (int32_t b = 0; b < bands; ++b) {
        int32_t left = t->width;
        int32_t right = 0;
        for (int32_t y = b * band_rows; y < std::min(t->height, (b + 1) * band_rows); ++y) {
            const uint32_t* const row =
                reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(read->pixels) + y * read->pitch);
            for (int32_t x = 0; x < t->width; ++x) {
                if ((row[x] >> 24) == 0) continue;
                left = std::min(left, x);
                right = std::max(right, x + 1);
                t->first_row = std::min(t->first_row, y);
                t->last_row = std::max(t->last_row, y + 1);
            }
        }
        t->span_left[b] = static_cast<int16_t>(right > left ? left : 0);
        t->span_right[b] = static_cast<int16_t>(right > left ? right : 0);
    }
    SDL_DestroySurface(read);
    t->spans_read = 1;
}

// The byte the renderer makes of a colour channel for a copy's modulation.
uint8_t mod_byte(float c) { return static_cast<uint8_t>(std::round(std::clamp(c, 0.0f, 1.0f) * 255.0f)); }

// The quad's two triangles, each on its own (so that the renderer never
// takes the pair for a rectangle, however the corners fall), with the
// quad's texture coordinates, unblended and untinted, over a transparent
// target: the page's texels where the batch would blend them.
bool make(TurnedTarget* t, SDL_Renderer* renderer, SDL_Texture* page, const SDL_Vertex quad[4]) {
    SDL_Texture* const texture = gfx_target_render(renderer, t->width, t->height, SDL_BLENDMODE_BLEND, [&] {
        SDL_SetRenderDrawColor(renderer, 0, 0, 0, 0);
        bool ok = SDL_RenderClear(renderer);
        SDL_Vertex v[4];
        for (int32_t i = 0; i < 4; ++i) {
            v[i] = SDL_Vertex{SDL_FPoint{static_cast<float>(t->name.corners[2 * i]),
                                         static_cast<float>(t->name.corners[2 * i + 1])},
                              SDL_FColor{1.0f, 1.0f, 1.0f, 1.0f}, quad[i].tex_coord};
        }
        static const int32_t kTriangles[2][3] = {{0, 1, 2}, {0, 2, 3}};
        SDL_SetTextureColorMod(page, 255, 255, 255);
        SDL_SetTextureAlphaMod(page, 255);
        SDL_SetTextureBlendMode(page, SDL_BLENDMODE_NONE);
        for (const int32_t* const triangle : kTriangles) {
            ok = SDL_RenderGeometry(renderer, page, v, 4, triangle, 3) && ok;
        }
        SDL_SetTextureBlendMode(page, SDL_BLENDMODE_BLEND);
        if (ok) read_spans(t, renderer);
        return ok;
    });
    if (texture == nullptr) return false;
    // The picture is the copy of the untinted triangles with the quad's
    // colour as its modulation: the modulated copy cuts each share, the
    // plain one (an untinted, opaque colour) their sum once. The colour is baked
    // into the texels as the modulated copy modulates them, and the copy is
    // blended here with the formula of the one it stands for.
    const uint8_t mod[4] = {mod_byte(t->name.colour[0]), mod_byte(t->name.colour[1]), mod_byte(t->name.colour[2]),
                            mod_byte(t->name.colour[3])};
    const bool plain = mod[0] == 255 && mod[1] == 255 && mod[2] == 255 && mod[3] == 255;
    SDL_Texture* const readable = gfx_soft_readable_copy(renderer, texture, plain ? nullptr : mod, !plain);
    t->texture = readable != nullptr ? readable : texture;
    t->readable = readable != nullptr ? 1 : 0;
    t->blend = plain ? SOFT_BLEND_VECTOR : SOFT_BLEND_PREMULTIPLIED;
    if (readable == nullptr) {
        // Drawn by the renderer: the colour as the copy's modulation.
        SDL_SetTextureColorMod(texture, mod[0], mod[1], mod[2]);
        SDL_SetTextureAlphaMod(texture, mod[3]);
    }
    g_targets.stats.made += 1;
    g_targets.stats.live += 1;
    return true;
}

// The entry of the table holding the target of that name for the present
// renderer, else an empty one taken for it.
template <size_t N>
TurnedTarget* find_or_take(TurnedTarget (&table)[N], const TurnedName& name) {
    const GfxState* const g = gfx_state();
    bool full = true;
    for (TurnedTarget& c : table) {
        full = full && c.in_use;
        if (c.in_use && c.surface_generation == g->surface_generation &&
            c.renderer_generation == g->renderer_generation && memcmp(&c.name, &name, sizeof name) == 0) {
            return &c;
        }
    }
    if (full) g_targets.stats.evicted += 1;
    return gfx_target_take(table, &g_targets.stats.live);
}

struct Span {
    int32_t left;   // the first column
    int32_t right;  // past the last
};

// The columns of a large target that its triangles can cover within rows
// top .. top + rows - 1: the x extent of each triangle over that strip,
// widened by a pixel. The texels outside are transparent, and blending a
// transparent texel leaves the pixel as it was, in either blender: a large
// quad turned by some angle leaves half its box empty, and its copy is cut
// to bands so as not to blend the empty parts. False when no triangle meets
// the strip.
bool band_span(const TurnedTarget* t, int32_t top, int32_t rows, Span* out) {
    const int32_t* const p = t->name.corners;
    static const int32_t kTriangles[2][3] = {{0, 1, 2}, {0, 2, 3}};
    const double y0 = top;
    const double y1 = top + rows;
    double low = 0.0;
    double high = 0.0;
    bool met = false;
    const auto take = [&](double x) {
        low = met ? std::min(low, x) : x;
        high = met ? std::max(high, x) : x;
        met = true;
    };
    for (const int32_t* const tri : kTriangles) {
        for (int32_t e = 0; e < 3; ++e) {
            const double ax = p[2 * tri[e]];
            const double ay = p[2 * tri[e] + 1];
            const double bx = p[2 * tri[(e + 1) % 3]];
            const double by = p[2 * tri[(e + 1) % 3] + 1];
            if (ay >= y0 && ay <= y1) take(ax);
            for (const double y : {y0, y1}) {
                if (ay != by && y >= std::min(ay, by) && y <= std::max(ay, by)) take(ax + (bx - ax) * (y - ay) / (by - ay));
            }
        }
    }
    if (!met) return false;
    out->left = std::max(0, static_cast<int32_t>(std::floor(low)) - 1);
    out->right = std::min(t->width, static_cast<int32_t>(std::ceil(high)) + 1);
    return out->right > out->left;
}

}  // namespace

const TurnedTarget* gfx_turned_target_for(const SpriteRecord* sprite, SDL_Texture* page, const SDL_Vertex quad[4]) {
    SDL_Renderer* const renderer = gfx_renderer();
    if (renderer == nullptr || page == nullptr || sprite == nullptr) return nullptr;
    if (!same_colour(quad[0].color, quad[1].color) || !same_colour(quad[0].color, quad[2].color) ||
        !same_colour(quad[0].color, quad[3].color) || taken_for_rectangle(quad)) {
        return nullptr;
    }
    TurnedPlace place{};
    if (!place_of(quad, &place)) return nullptr;
    if (place.width < 1 || place.height < 1 || place.width > kTurnedTargetSide || place.height > kTurnedTargetSide ||
        static_cast<int64_t>(place.width) * place.height > kTurnedTargetArea) {
        return nullptr;
    }
    if (!gfx_software_grid(renderer)) return nullptr;
    float page_w = 0.0f;
    float page_h = 0.0f;
    if (!SDL_GetTextureSize(page, &page_w, &page_h)) return nullptr;

    TurnedName name;
    memset(&name, 0, sizeof name);
    name.page = page;
    name.bake_serial = sprite->bake_serial;
    for (int32_t i = 0; i < 4; ++i) {
        // The renderer's texel: the coordinate times the page's size, cut
        // toward zero.
        name.texels[2 * i] = static_cast<int32_t>(quad[i].tex_coord.x * page_w);
        name.texels[2 * i + 1] = static_cast<int32_t>(quad[i].tex_coord.y * page_h);
        name.corners[2 * i] = place.x[i] - place.left;
        name.corners[2 * i + 1] = place.y[i] - place.top;
    }
    name.colour[0] = quad[0].color.r;
    name.colour[1] = quad[0].color.g;
    name.colour[2] = quad[0].color.b;
    name.colour[3] = quad[0].color.a;
    const bool small = place.width * place.height <= kTurnedSmallArea;
    TurnedTarget* const t = small ? find_or_take(g_targets.sets[hash_of(name) % kTurnedTargetSets], name)
                                  : find_or_take(g_targets.large, name);
    if (!t->in_use) {
        const GfxState* const g = gfx_state();
        t->in_use = 1;
        t->name = name;
        t->width = place.width;
        t->height = place.height;
        t->surface_generation = g->surface_generation;
        t->renderer_generation = g->renderer_generation;
        if (!make(t, renderer, page, quad)) t->failed = 1;
    }
    t->frame = gfx_state()->presented_frames;
    return t->failed ? nullptr : t;
}

void gfx_turned_target_copy(const TurnedTarget* t, const SDL_Vertex quad[4]) {
    SDL_Renderer* const renderer = gfx_renderer();
    TurnedPlace place{};
    if (renderer == nullptr || t == nullptr || t->texture == nullptr || !place_of(quad, &place)) return;
    GfxSoftCanvas canvas{};
    void* pixels = nullptr;
    int pitch = 0;
    bool soft = t->readable && gfx_soft_canvas_open(renderer, &canvas);
    if (soft && !SDL_LockTexture(t->texture, nullptr, &pixels, &pitch)) {
        gfx_soft_canvas_close(&canvas);
        soft = false;
    }
    const int32_t bands = band_count(t);
    for (int32_t b = 0; b < bands; ++b) {
        int32_t top = b * kTurnedBandRows;
        int32_t rows = bands == 1 ? t->height : std::min(kTurnedBandRows, t->height - top);
        Span span{0, t->width};
        if (t->spans_read) {
            if (t->span_right[b] <= t->span_left[b]) continue;
            span = Span{t->span_left[b], t->span_right[b]};
            if (bands == 1) {
                top = t->first_row;
                rows = t->last_row - t->first_row;
            }
        } else if (bands > 1 && !band_span(t, top, rows, &span)) {
            continue;
        }
        const SDL_FRect source{static_cast<float>(span.left), static_cast<float>(top),
                               static_cast<float>(span.right - span.left), static_cast<float>(rows)};
        const SDL_FRect dst{static_cast<float>(place.left + span.left), static_cast<float>(place.top + top),
                            source.w, source.h};
        if (soft) {
            gfx_soft_blend(canvas, pixels, pitch, span.left, top, place.left + span.left, place.top + top,
                           span.right - span.left, rows, t->blend);
        } else {
            SDL_RenderTexture(renderer, t->texture, &source, &dst);
        }
        gfx_view_area_rect(VIEW_AREA_TURNED_COPY, dst.x, dst.y, dst.w, dst.h, false);
    }
    if (soft) {
        SDL_UnlockTexture(t->texture);
        gfx_soft_canvas_close(&canvas);
    }
    g_targets.stats.copies += 1;
}

void gfx_turned_targets_release() {
    for (auto& set : g_targets.sets) {
        for (TurnedTarget& t : set) gfx_target_drop(&t, &g_targets.stats.live);
    }
    for (TurnedTarget& t : g_targets.large) gfx_target_drop(&t, &g_targets.stats.live);
}

GfxTurnedTargetStats gfx_turned_target_stats() { return g_targets.stats; }
