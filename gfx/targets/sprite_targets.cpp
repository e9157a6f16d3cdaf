#include "gfx/targets/sprite_targets.h"

#include <cstring>

#include "gfx/primitives/render_grid.h"
#include "gfx/device/gfx_state.h"
#include "gfx/targets/target_slots.h"
#include "gfx/primitives/view_areas.h"
#include "gfx/primitives/soft_blend.h"

struct SpriteTarget {
    int32_t in_use;
    const SDL_Texture* page;  // the page the quad samples
    uint32_t bake_serial;     // the sprite's bake: a bake in place (its file changed) makes another
    SDL_FRect source;         // its texels, as the software renderer reads the quad's coordinates
    int32_t width;            // the drawn size, pixels
    int32_t height;
    SDL_FColor colour;        // the quad's tint and alpha, baked into the texels
    int32_t blended;          // 1: copied blended (texels or colour not all opaque)
    uint32_t surface_generation;
    uint32_t renderer_generation;
    uint64_t frame;           // the last frame that drew it
    SDL_Texture* texture;     // owned; null while seen in one frame only
    int32_t readable;         // 1: the texture is a copy whose texels the drawer blends itself
    uint64_t serial;          // names this texture among every target made (the made count then)
    int32_t failed;           // 1: no target could be made; the quad is batched
};

namespace {

struct TargetTable {
    SpriteTarget targets[kSpriteTargets];
    GfxSpriteTargetStats stats;
};

TargetTable g_targets;

bool white(const SDL_FColor& c) { return c.r == 1.0f && c.g == 1.0f && c.b == 1.0f && c.a == 1.0f; }
bool same_colour(const SDL_FColor& a, const SDL_FColor& b) { return memcmp(&a, &b, sizeof a) == 0; }
bool unit_colour(const SDL_FColor& c) {
    const auto unit = [](float v) { return v >= 0.0f && v <= 1.0f; };
    return unit(c.r) && unit(c.g) && unit(c.b) && unit(c.a);
}

// An unrotated, unmirrored quad (top-left, top-right, bottom-right,
// bottom-left) of one colour on all four corners.
bool plain_quad(const SDL_Vertex q[4]) {
    const bool upright = q[0].position.y == q[1].position.y && q[1].position.x == q[2].position.x &&
                         q[2].position.y == q[3].position.y && q[3].position.x == q[0].position.x &&
                         q[0].position.x < q[1].position.x && q[0].position.y < q[3].position.y;
    const bool sampled = q[0].tex_coord.y == q[1].tex_coord.y && q[1].tex_coord.x == q[2].tex_coord.x &&
                         q[2].tex_coord.y == q[3].tex_coord.y && q[3].tex_coord.x == q[0].tex_coord.x &&
                         q[0].tex_coord.x < q[1].tex_coord.x && q[0].tex_coord.y < q[3].tex_coord.y;
    return upright && sampled && same_colour(q[0].color, q[1].color) && same_colour(q[0].color, q[2].color) &&
           same_colour(q[0].color, q[3].color) && unit_colour(q[0].color);
}

// Whether SDL stretches the whole quad for its copy, as a target holds it:
// a quad wholly within the view, or one reaching past the edge of the
// renderer's output, which SDL stretches whole into a picture of its own
// and then cuts. A quad cut by the view's edge inside the output (a
// letterboxed view) or by a clip rectangle SDL stretches only in part, its
// sampling moved by a fraction of a texel.
bool stretched_whole(SDL_Renderer* renderer, float x, float y, int32_t w, int32_t h) {
    const PresentationState* const p = gfx_presentation();
    const int64_t left = static_cast<int64_t>(x);
    const int64_t top = static_cast<int64_t>(y);
    if (left >= 0 && top >= 0 && left + w <= p->logical_width && top + h <= p->logical_height) return true;
    SDL_FRect fit{};
    int out_w = 0;
    int out_h = 0;
    // The window's own output: the current output size is the logical size
    // under a logical presentation.
    if (SDL_GetRenderTarget(renderer) != nullptr || !SDL_GetRenderLogicalPresentationRect(renderer, &fit) ||
        !SDL_GetRenderOutputSize(renderer, &out_w, &out_h)) {
        return false;
    }
    const int64_t sx = left + static_cast<int64_t>(fit.x);
    const int64_t sy = top + static_cast<int64_t>(fit.y);
    return sx < 0 || sy < 0 || sx + w > out_w || sy + h > out_h;
}

// The page's texels stretched to the drawn size, as the software renderer
// stretches them for a copy (the same source rectangle and size), with the
// colour's modulation written into them: the copy is then a plain one
// (blended where anything is translucent), on SDL's vectorised paths, where
// a modulated copy would take its generic per-pixel blender every frame.
bool make(SpriteTarget* t, SDL_Renderer* renderer, SDL_Texture* page) {
    SDL_Texture* const texture = gfx_target_render(renderer, t->width, t->height,
                                                   t->blended ? SDL_BLENDMODE_BLEND : SDL_BLENDMODE_NONE, [&] {
        SDL_SetTextureColorModFloat(page, t->colour.r, t->colour.g, t->colour.b);
        SDL_SetTextureAlphaModFloat(page, t->colour.a);
        SDL_SetTextureBlendMode(page, SDL_BLENDMODE_NONE);
        const SDL_FRect whole{0.0f, 0.0f, static_cast<float>(t->width), static_cast<float>(t->height)};
        const bool ok = SDL_RenderTexture(renderer, page, &t->source, &whole);
        SDL_SetTextureBlendMode(page, SDL_BLENDMODE_BLEND);
        SDL_SetTextureColorMod(page, 255, 255, 255);
        SDL_SetTextureAlphaMod(page, 255);
        return ok;
    });
    if (texture == nullptr) return false;
    // A tinted or faded quad the renderer blended with its modulated copy,
    // which cuts each share; its vectorised copy of the baked texels would
    // cut the sum once, so that copy is blended here (from premultiplied
    // texels). An untinted one it blends with the vectorised copy either
    // way, and so does the drawer.
    SDL_Texture* const readable =
        t->blended ? gfx_soft_readable_copy(renderer, texture, nullptr, !white(t->colour)) : nullptr;
    t->texture = readable != nullptr ? readable : texture;
    t->readable = readable != nullptr ? 1 : 0;
    g_targets.stats.made += 1;
    t->serial = g_targets.stats.made;
    g_targets.stats.live += 1;
    return true;
}

}  // namespace

const SpriteTarget* gfx_sprite_target_for(const SpriteRecord* sprite, SDL_Texture* page, const SDL_Vertex quad[4]) {
    SDL_Renderer* const renderer = gfx_renderer();
    if (renderer == nullptr || page == nullptr || sprite == nullptr || !plain_quad(quad)) return nullptr;
    // The software renderer's copy: its size is the quad's extent cut to an
    // integer, its source the texture coordinates times the page's size.
    const float w = quad[2].position.x - quad[0].position.x;
    const float h = quad[2].position.y - quad[0].position.y;
    if (!(w >= 1.0f && h >= 1.0f && w <= kSpriteTargetSide && h <= kSpriteTargetSide)) return nullptr;
    const int32_t width = static_cast<int32_t>(w);
    const int32_t height = static_cast<int32_t>(h);
    const SDL_FColor colour = quad[0].color;
    if (static_cast<int64_t>(width) * height < kSpriteTargetMinArea) return nullptr;
    if (!gfx_software_grid(renderer) || SDL_RenderClipEnabled(renderer) ||
        !stretched_whole(renderer, quad[0].position.x, quad[0].position.y, width, height)) {
        return nullptr;
    }
    float page_w = 0.0f;
    float page_h = 0.0f;
    if (!SDL_GetTextureSize(page, &page_w, &page_h)) return nullptr;
    const float sx = quad[0].tex_coord.x * page_w;
    const float sy = quad[0].tex_coord.y * page_h;
    const SDL_FRect source{sx, sy, quad[2].tex_coord.x * page_w - sx, quad[2].tex_coord.y * page_h - sy};
    // Untinted at one texel to a pixel SDL copies the texels as they are, on
    // its vectorised path already; a translucent sprite so is kept all the
    // same, for the drawer's own blend of it, which writes the opaque texels
    // without reading the pixels under them.
    if (white(colour) && static_cast<float>(width) == source.w && static_cast<float>(height) == source.h &&
        sprite->opaque) {
        return nullptr;
    }

    const GfxState* const g = gfx_state();
    const uint64_t frame = g->presented_frames;
    SpriteTarget* t = nullptr;
    for (SpriteTarget& c : g_targets.targets) {
        if (c.in_use && c.page == page && c.width == width && c.height == height &&
            c.bake_serial == sprite->bake_serial && memcmp(&c.source, &source, sizeof source) == 0 &&
            same_colour(c.colour, colour) && c.surface_generation == g->surface_generation &&
            c.renderer_generation == g->renderer_generation) {
            t = &c;
            break;
        }
    }
    if (t == nullptr) {
        t = gfx_target_take(g_targets.targets, &g_targets.stats.live);
        t->in_use = 1;
        t->page = page;
        t->bake_serial = sprite->bake_serial;
        t->source = source;
        t->width = width;
        t->height = height;
        t->colour = colour;
        t->blended = sprite->opaque && colour.a == 1.0f ? 0 : 1;
        t->surface_generation = g->surface_generation;
        t->renderer_generation = g->renderer_generation;
        t->frame = frame;
        return nullptr;
    }
    const uint64_t seen = t->frame;
    t->frame = frame;
    if (t->failed) return nullptr;
    if (t->texture == nullptr) {
        // Drawn before in this frame only: the size has not held yet.
        if (seen == frame) return nullptr;
        if (!make(t, renderer, page)) {
            t->failed = 1;
            return nullptr;
        }
    }
    return t;
}

void gfx_sprite_target_copy(const SpriteTarget* t, const SDL_Vertex quad[4]) {
    SDL_Renderer* const renderer = gfx_renderer();
    if (renderer == nullptr || t == nullptr || t->texture == nullptr) return;
    const SDL_FRect source{0.0f, 0.0f, static_cast<float>(t->width), static_cast<float>(t->height)};
    // The quad's own corner and extent: the renderer cuts them to integers
    // as it would for the stretched copy, so the copy lands where that did.
    const SDL_FRect dst{quad[0].position.x, quad[0].position.y, quad[2].position.x - quad[0].position.x,
                        quad[2].position.y - quad[0].position.y};
    GfxSoftCanvas canvas{};
    void* pixels = nullptr;
    int pitch = 0;
    if (t->readable && gfx_soft_canvas_open(renderer, &canvas)) {
        if (SDL_LockTexture(t->texture, nullptr, &pixels, &pitch)) {
            gfx_soft_blend(canvas, pixels, pitch, 0, 0, static_cast<int32_t>(dst.x), static_cast<int32_t>(dst.y),
                           t->width, t->height, white(t->colour) ? SOFT_BLEND_VECTOR : SOFT_BLEND_PREMULTIPLIED);
            SDL_UnlockTexture(t->texture);
        } else {
            pixels = nullptr;
        }
        gfx_soft_canvas_close(&canvas);
    }
    if (pixels == nullptr) SDL_RenderTexture(renderer, t->texture, &source, &dst);
    gfx_view_area_rect(t->blended || t->width * t->height < kSpriteTargetGroundArea ? VIEW_AREA_KEPT_COPY : VIEW_AREA_BACKGROUND,
                       dst.x, dst.y, dst.w, dst.h, false);
    g_targets.stats.copies += 1;
}

GfxKeptPicture gfx_sprite_target_picture(const SpriteTarget* t) {
    if (t == nullptr || t->texture == nullptr) return GfxKeptPicture{};
    return GfxKeptPicture{t->texture, t->width, t->height, t->serial, t->blended};
}

void gfx_sprite_targets_release() {
    for (SpriteTarget& t : g_targets.targets) gfx_target_drop(&t, &g_targets.stats.live);
}

GfxSpriteTargetStats gfx_sprite_target_stats() { return g_targets.stats; }
