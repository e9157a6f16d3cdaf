#include "gfx/targets/mirrored_targets.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "gfx/device/gfx_state.h"
#include "gfx/primitives/render_grid.h"
#include "gfx/primitives/soft_blend.h"
#include "gfx/primitives/view_areas.h"
#include "gfx/targets/target_slots.h"

namespace {

// What decides a target's pixels.
struct MirroredName {
    const SDL_Texture* page;  // the page the quad samples
    uint32_t bake_serial;     // the sprite's bake: a bake in place (its file changed) makes another
    SDL_FRect source;         // the texels, as the renderer hands them to its copy
    int32_t width;            // the drawn size, pixels
    int32_t height;
    int32_t flip;             // SDL_FlipMode bits
    uint8_t modulation[4];    // the quad's colour as the copy's modulation bytes
};

}  // namespace

struct MirroredTarget {
    int32_t in_use;
    MirroredName name;
    uint32_t surface_generation;
    uint32_t renderer_generation;
    uint64_t frame;        // the last frame that drew from it
    SDL_Texture* texture;  // owned: the mirrored picture, readable by the drawer
    GfxSoftBlend blend;    // as the renderer blits the picture
    int32_t failed;        // 1: no target could be made; the quad is batched
};

namespace {

struct TargetTable {
    MirroredTarget sets[kMirroredTargetSets][kMirroredTargetWays];
    GfxMirroredTargetStats stats;
};

TargetTable g_targets;

// How the software renderer draws a quad it takes for a copy: the source
// and destination rectangles it hands on, the flip and the colour.
struct QuadCopy {
    SDL_FRect source;
    SDL_FRect dest;
    int32_t flip;
    SDL_FColor colour;
};

// The software renderer's own reading of the quad's two triangles (0, 1, 2)
// and (0, 2, 3) as a copy, on the same floats and in the same steps: the
// corner it takes for the top-left and the one for the bottom-right, the
// check that both triangles are halves of an upright rectangle of one
// colour, and the source rectangle from those two corners' texture
// coordinates, turned round where it runs backwards. False when it draws
// the quad as triangles, or as anything but a mirrored copy.
bool mirrored_copy_of(const SDL_Vertex q[4], float page_w, float page_h, QuadCopy* out) {
    const int32_t prev[3] = {0, 1, 2};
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
    const int32_t c = third(k);
    const int32_t c2 = third(prev);
    const auto square = [&](int32_t v) { return (x(a) == x(v) && y(b) == y(v)) || (y(a) == y(v) && x(b) == x(v)); };
    if (!square(c) || !square(c2)) return false;
    const auto same = [q](int32_t i, int32_t j) { return memcmp(&q[i].color, &q[j].color, sizeof q[i].color) == 0; };
    if (!same(a, b) || !same(a, c) || !same(a, c2)) return false;
    SDL_FRect s{q[a].tex_coord.x * page_w, q[a].tex_coord.y * page_h, 0.0f, 0.0f};
    s.w = q[b].tex_coord.x * page_w - s.x;
    s.h = q[b].tex_coord.y * page_h - s.y;
    if (s.w == 0.0f || s.h == 0.0f || (s.w > 0.0f && s.h > 0.0f)) return false;
    // Less than a texel across, the copy of the stretch would draw nothing.
    if (!(std::fabs(s.w) >= 1.0f && std::fabs(s.h) >= 1.0f)) return false;
    int32_t flip = SDL_FLIP_NONE;
    if (s.w < 0.0f) {
        flip |= SDL_FLIP_HORIZONTAL;
        s.w *= -1;
        s.x -= s.w;
    }
    if (s.h < 0.0f) {
        flip |= SDL_FLIP_VERTICAL;
        s.h *= -1;
        s.y -= s.h;
    }
    *out = QuadCopy{s, SDL_FRect{x(a), y(a), x(b) - x(a), y(b) - y(a)}, flip, q[0].color};
    return true;
}

// Corners far inside an int, so that cutting them is defined.
constexpr float kCornerLimit = 1073741824.0f;

// The destination as the renderer cuts it for the copy: each value toward
// zero. False when one is not finite or far off.
bool cut_dest(const SDL_FRect& d, SDL_Rect* out) {
    for (const float v : {d.x, d.y, d.w, d.h}) {
        if (!(std::fabs(v) < kCornerLimit)) return false;
    }
    *out = SDL_Rect{static_cast<int32_t>(d.x), static_cast<int32_t>(d.y), static_cast<int32_t>(d.w),
                    static_cast<int32_t>(d.h)};
    return true;
}

bool unit(float v) { return v >= 0.0f && v <= 1.0f; }

// The byte the renderer makes of a colour channel for a copy's modulation.
uint8_t mod_byte(float c) { return static_cast<uint8_t>(std::round(std::clamp(c, 0.0f, 1.0f) * 255.0f)); }

uint32_t hash_of(const MirroredName& n) {
    // FNV-1a over the name's bytes; the name is zeroed before it is filled,
    // so its padding is the same in every copy.
    const uint8_t* const bytes = reinterpret_cast<const uint8_t*>(&n);
    uint32_t h = 2166136261u;
    for (size_t i = 0; i < sizeof n; ++i) h = (h ^ bytes[i]) * 16777619u;
    return h;
}

// The texels turned about the picture's middle as the flip turns them.
void mirror(void* pixels, int32_t pitch, int32_t w, int32_t h, int32_t flip) {
    const auto row = [&](int32_t y) {
        return reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(pixels) + static_cast<ptrdiff_t>(y) * pitch);
    };
    if ((flip & SDL_FLIP_HORIZONTAL) != 0) {
        for (int32_t y = 0; y < h; ++y) std::reverse(row(y), row(y) + w);
    }
    if ((flip & SDL_FLIP_VERTICAL) != 0) {
        for (int32_t y = 0; y < h / 2; ++y) std::swap_ranges(row(y), row(y) + w, row(h - 1 - y));
    }
}

// The page's texels stretched to the drawn size by the renderer's own copy
// (unblended, unmodulated: the picture its copy with a flip stretches),
// read back with the colour baked in, and mirrored.
bool make(MirroredTarget* t, SDL_Renderer* renderer, SDL_Texture* page) {
    const MirroredName& n = t->name;
    SDL_Texture* const stretched = gfx_target_render(renderer, n.width, n.height, SDL_BLENDMODE_BLEND, [&] {
        SDL_SetTextureColorMod(page, 255, 255, 255);
        SDL_SetTextureAlphaMod(page, 255);
        SDL_SetTextureBlendMode(page, SDL_BLENDMODE_NONE);
        const SDL_FRect whole{0.0f, 0.0f, static_cast<float>(n.width), static_cast<float>(n.height)};
        const bool ok = SDL_RenderTexture(renderer, page, &n.source, &whole);
        SDL_SetTextureBlendMode(page, SDL_BLENDMODE_BLEND);
        return ok;
    });
    if (stretched == nullptr) return false;
    const bool plain = n.modulation[0] == 255 && n.modulation[1] == 255 && n.modulation[2] == 255 &&
                       n.modulation[3] == 255;
    SDL_Texture* const readable = gfx_soft_readable_copy(renderer, stretched, plain ? nullptr : n.modulation, !plain);
    if (readable == nullptr) {
        SDL_DestroyTexture(stretched);
        return false;
    }
    void* pixels = nullptr;
    int pitch = 0;
    if (!SDL_LockTexture(readable, nullptr, &pixels, &pitch)) {
        SDL_DestroyTexture(readable);
        return false;
    }
    mirror(pixels, pitch, n.width, n.height, n.flip);
    SDL_UnlockTexture(readable);
    t->texture = readable;
    t->blend = plain ? SOFT_BLEND_VECTOR : SOFT_BLEND_PREMULTIPLIED;
    g_targets.stats.made += 1;
    g_targets.stats.live += 1;
    return true;
}

// The copy the quad stands for and where it lands; false when the quad is
// not one drawn from a target.
bool copy_and_place(SDL_Texture* page, const SDL_Vertex quad[4], QuadCopy* copy, SDL_Rect* dest) {
    float page_w = 0.0f;
    float page_h = 0.0f;
    if (!SDL_GetTextureSize(page, &page_w, &page_h) || !mirrored_copy_of(quad, page_w, page_h, copy)) return false;
    return cut_dest(copy->dest, dest);
}

}  // namespace

const MirroredTarget* gfx_mirrored_target_for(const SpriteRecord* sprite, SDL_Texture* page,
                                              const SDL_Vertex quad[4]) {
    SDL_Renderer* const renderer = gfx_renderer();
    if (renderer == nullptr || page == nullptr || sprite == nullptr || !gfx_software_grid(renderer)) return nullptr;
    QuadCopy copy{};
    SDL_Rect dest{};
    if (!copy_and_place(page, quad, &copy, &dest)) return nullptr;
    const SDL_FColor& c = copy.colour;
    if (!unit(c.r) || !unit(c.g) || !unit(c.b) || !unit(c.a)) return nullptr;
    if (dest.w < 1 || dest.h < 1 || dest.w > kMirroredTargetSide || dest.h > kMirroredTargetSide) return nullptr;

    MirroredName name;
    memset(&name, 0, sizeof name);
    name.page = page;
    name.bake_serial = sprite->bake_serial;
    name.source = copy.source;
    name.width = dest.w;
    name.height = dest.h;
    name.flip = copy.flip;
    name.modulation[0] = mod_byte(c.r);
    name.modulation[1] = mod_byte(c.g);
    name.modulation[2] = mod_byte(c.b);
    name.modulation[3] = mod_byte(c.a);
    const GfxState* const g = gfx_state();
    MirroredTarget(&set)[kMirroredTargetWays] = g_targets.sets[hash_of(name) % kMirroredTargetSets];
    MirroredTarget* t = nullptr;
    bool full = true;
    for (MirroredTarget& e : set) {
        full = full && e.in_use;
        if (e.in_use && e.surface_generation == g->surface_generation &&
            e.renderer_generation == g->renderer_generation && memcmp(&e.name, &name, sizeof name) == 0) {
            t = &e;
            break;
        }
    }
    if (t == nullptr) {
        if (full) g_targets.stats.evicted += 1;
        t = gfx_target_take(set, &g_targets.stats.live);
        t->in_use = 1;
        t->name = name;
        t->surface_generation = g->surface_generation;
        t->renderer_generation = g->renderer_generation;
        if (!make(t, renderer, page)) t->failed = 1;
    }
    t->frame = g->presented_frames;
    return t->failed ? nullptr : t;
}

void gfx_mirrored_target_copy(const MirroredTarget* t, const SDL_Vertex quad[4]) {
    SDL_Renderer* const renderer = gfx_renderer();
    QuadCopy copy{};
    SDL_Rect dest{};
    if (renderer == nullptr || t == nullptr || t->texture == nullptr ||
        !copy_and_place(const_cast<SDL_Texture*>(t->name.page), quad, &copy, &dest)) {
        return;
    }
    GfxSoftCanvas canvas{};
    void* pixels = nullptr;
    int pitch = 0;
    if (gfx_soft_canvas_open(renderer, &canvas)) {
        if (SDL_LockTexture(t->texture, nullptr, &pixels, &pitch)) {
            gfx_soft_blend(canvas, pixels, pitch, 0, 0, dest.x, dest.y, t->name.width, t->name.height, t->blend);
            SDL_UnlockTexture(t->texture);
        } else {
            pixels = nullptr;
        }
        gfx_soft_canvas_close(&canvas);
    }
    const SDL_FRect dst{static_cast<float>(dest.x), static_cast<float>(dest.y), static_cast<float>(t->name.width),
                        static_cast<float>(t->name.height)};
    if (pixels == nullptr) SDL_RenderTexture(renderer, t->texture, nullptr, &dst);
    gfx_view_area_rect(VIEW_AREA_MIRRORED_COPY, dst.x, dst.y, dst.w, dst.h, false);
    g_targets.stats.copies += 1;
}

void gfx_mirrored_targets_release() {
    for (auto& set : g_targets.sets) {
        for (MirroredTarget& t : set) gfx_target_drop(&t, &g_targets.stats.live);
    }
}

GfxMirroredTargetStats gfx_mirrored_target_stats() { return g_targets.stats; }
