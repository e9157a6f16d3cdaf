/*
 * Resolves a frame's sprite instances to drawable records, writes them as textured, coloured
 * quads, and measures how magnified each sprite is drawn. A caller first resolves instance k, then
 * hands the record to the quad writer, which maps the source rectangle to raster pixels, then to
 * page texture coordinates, and fills four vertices of one static array. The sampling pass walks
 * the same instances and advances the frame counter kept beside that array. Resolving passes the
 * counter plus one to the re-bake, so its value decides which frame a re-bake belongs to.
 */
#include "gfx/primitives/sprite_instances.h"

#include <cmath>

#include "gfx/contract/render_contract.h"
#include "gfx/device/gfx_state.h"
#include "gfx/sprites/atlas.h"
#include "gfx/sprites/sprite_rebake.h"

namespace {

// pi / 180 as the single-precision constant the geometry is defined with.
constexpr float kDegreesToRadians = 0.017453292f;

struct InstanceState {
    // Quad slot n owns vertices 4n to 4n + 3: slot 3 is 12 to 15.
    SDL_Vertex vertices[GFX_BATCH_QUADS * 4];
    uint64_t frame;  // advanced by every sampling pass; names the drawing frame
};

InstanceState g_instances;

// Red is the top byte and alpha the lowest: 0xFF800040 becomes 1.0, 0.502, 0.0, 0.251.
SDL_FColor packed_colour(int32_t colour) {
    const uint32_t c = static_cast<uint32_t>(colour);
    return SDL_FColor{static_cast<float>((c >> 24) & 0xFF) / 255.0f, static_cast<float>((c >> 16) & 0xFF) / 255.0f,
                      static_cast<float>((c >> 8) & 0xFF) / 255.0f, static_cast<float>(c & 0xFF) / 255.0f};
}

}  // namespace

bool gfx_sprite_generations_current(const SpriteRecord* r) {
    const GfxState* const g = gfx_state();
    return r->surface_generation == g->surface_generation && r->renderer_generation == g->renderer_generation;
}

SpriteRecord* gfx_live_sprite(int32_t handle) { return gfx_sprite_from_handle(handle); }

// The range test comes before the lookup, so a page of -1 yields null without reaching the atlas.
SDL_Texture* gfx_page_texture(int32_t page) {
    const AtlasPage* const p = page >= 0 && page < gfx_atlas_page_count() ? gfx_atlas_page(page) : nullptr;
    return p != nullptr ? p->texture : nullptr;
}

const SDL_Vertex* gfx_batch_vertices() { return g_instances.vertices; }
SDL_Vertex* gfx_batch_slots() { return g_instances.vertices; }
uint64_t gfx_sampling_frame() { return g_instances.frame; }

// The order matters: the handle is resolved, a dirty record is baked, and only then are texture,
// page and generations read, since a bake may change them.
SpriteRecord* gfx_sprite_for_instance(const int32_t* cmd_i32, int32_t k) {
    const int32_t handle = cmd_i32[gfx_instance_i32(k) + GFX_INSTANCE_HANDLE];
    SpriteRecord* r = gfx_live_sprite(handle);
    if (r == nullptr) r = gfx_fallback_sprite();
    if (r == nullptr) return nullptr;
    // A record whose re-bake stands failed draws as a handle that is not
    // live would: what a start at this size, with this file, draws.
    if (!gfx_rebake_dirty_sprite(r, g_instances.frame + 1)) r = gfx_fallback_sprite();
    if (r == nullptr) return nullptr;
    // These tests also cover a fallback swapped in just above, which has not been through the
    // re-bake itself.
    if (r->texture == nullptr || r->page == -1 || !gfx_sprite_generations_current(r)) return nullptr;
    // A record that is not drawn from its page's current texture would
    // sample another page.
    if (gfx_page_texture(r->page) != r->texture) return nullptr;
    return r;
}

// Scales the rectangle's edges from logical to raster units. With a 100 x 50 logical size on a 200
// x 100 raster, (10, 5, 20, 10) maps to (20, 10, 40, 20). out is written only when 1 is returned.
int32_t gfx_map_source_rect(float x, float y, float w, float h, float logical_w, float logical_h,
                            float raster_w, float raster_h, GfxSourceRect* out) {
    const auto positive = [](float v) { return std::isfinite(v) && v > 0.0f; };
    if (!positive(logical_w) || !positive(logical_h) || !positive(raster_w) || !positive(raster_h)) return 0;
    // Only a zero width and height together select the whole raster, whatever x and y hold; a
    // single zero extent is refused further down.
    if (w == 0.0f && h == 0.0f) {
        *out = GfxSourceRect{0.0f, 0.0f, raster_w, raster_h};
        return 1;
    }
    if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(w) || !std::isfinite(h)) return 0;
    if (x < 0.0f || y < 0.0f || w <= 0.0f || h <= 0.0f) return 0;
    const float right_l = x + w;
    const float bottom_l = y + h;
    // Finite terms can still add up to infinity, hence the second finite test. An edge exactly on
    // the logical border is accepted.
    if (!std::isfinite(right_l) || !std::isfinite(bottom_l) || right_l > logical_w || bottom_l > logical_h) return 0;
    const float left = (x * raster_w) / logical_w;
    const float top = (y * raster_h) / logical_h;
    const float right = (right_l * raster_w) / logical_w;
    const float bottom = (bottom_l * raster_h) / logical_h;
    if (!std::isfinite(left) || !std::isfinite(top) || !std::isfinite(right) || !std::isfinite(bottom)) return 0;
    const GfxSourceRect r{left, top, right - left, bottom - top};
    // Edges that lie very close together can round to the same float, leaving no extent to sample.
    if (!(r.w > 0.0f) || !(r.h > 0.0f)) return 0;
    *out = r;
    return 1;
}

// Divides the drawn size by the logical source size on each axis and keeps the larger ratio. A 64
// x 64 instance scaled by 2 and 1 from a 32 x 32 source gives 4 and 2, so the need is 4. Absolute
// values let mirrored instances count like unmirrored ones.
double gfx_sampling_need(const SpriteRecord* sprite, float w, float h, float source_w, float source_h,
                         float scale_x, float scale_y) {
    if (sprite == nullptr || sprite->logical_width <= 0 || sprite->logical_height <= 0) return 1.0;
    const double a = std::fabs(static_cast<double>(w) * scale_x) /
                     (source_w > 0.0f ? std::fabs(static_cast<double>(source_w)) : sprite->logical_width);
    const double b = std::fabs(static_cast<double>(h) * scale_y) /
                     (source_h > 0.0f ? std::fabs(static_cast<double>(source_h)) : sprite->logical_height);
    const double need = a > b ? a : b;
    // A non-finite ratio, or one below 1 from a shrunken sprite, asks for nothing extra.
    return std::isfinite(need) && need >= 1.0 ? need : 1.0;
}

// Expects a non-null sprite whose page exists, as gfx_sprite_for_instance returns, and a slot
// below GFX_BATCH_QUADS; neither is checked here.
int32_t gfx_sprite_quad(const int32_t* cmd_i32, const float* cmd_f32, int32_t k, int32_t slot,
                        const SpriteRecord* sprite) {
    const float* const f = &cmd_f32[gfx_instance_f32(k)];
    const float x = f[GFX_INSTANCE_X];
    const float y = f[GFX_INSTANCE_Y];
    const float w = f[GFX_INSTANCE_W];
    const float h = f[GFX_INSTANCE_H];
    const float ox = f[GFX_INSTANCE_ORIGIN_X];
    const float oy = f[GFX_INSTANCE_ORIGIN_Y];
    const float sx = f[GFX_INSTANCE_SCALE_X];
    const float sy = f[GFX_INSTANCE_SCALE_Y];
    // The negated comparisons also turn away NaN sizes. Negative scales pass and mirror the quad.
    if (!(w > 0.0f) || !(h > 0.0f) || sx == 0.0f || sy == 0.0f) return 0;
    GfxSourceRect m{};
    if (!gfx_map_source_rect(f[GFX_INSTANCE_SRC_X], f[GFX_INSTANCE_SRC_Y], f[GFX_INSTANCE_SRC_W],
                             f[GFX_INSTANCE_SRC_H], static_cast<float>(sprite->logical_width),
                             static_cast<float>(sprite->logical_height), static_cast<float>(sprite->raster_width),
                             static_cast<float>(sprite->raster_height), &m)) {
        return 0;
    }
    const float angle = f[GFX_INSTANCE_ROTATION] * kDegreesToRadians;
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    const AtlasPage* const page = gfx_atlas_page(sprite->page);
    const float pw = static_cast<float>(page->width);
    const float ph = static_cast<float>(page->height);
    const float px = static_cast<float>(sprite->image_x);
    const float py = static_cast<float>(sprite->image_y);
    // The mapped rectangle is relative to the sprite's image, so its page position is added before
    // normalising: 100 + 20 on a 1024-wide page gives about 0.117.
    const float left = (px + m.x) / pw;
    const float right = (px + m.x + m.w) / pw;
    const float top = (py + m.y) / ph;
    const float bottom = (py + m.y + m.h) / ph;
    const float lx[4] = {0.0f, w, w, 0.0f};
    const float ly[4] = {0.0f, 0.0f, h, h};
    const SDL_FPoint uv[4] = {{left, top}, {right, top}, {right, bottom}, {left, bottom}};
    const SDL_FColor colour = packed_colour(cmd_i32[gfx_instance_i32(k) + GFX_INSTANCE_COLOUR]);
    SDL_Vertex* const vx = &g_instances.vertices[slot * 4];
    for (int32_t i = 0; i < 4; ++i) {
        // Scaling and rotation act around the origin, which therefore stays at (x + ox, y + oy).
        // With x 100, w 10, ox 5, scale 2 and no rotation, the sides land at 95 and 115.
        const float dx = (lx[i] - ox) * sx;
        const float dy = (ly[i] - oy) * sy;
        const SDL_FPoint position{x + ox + dx * c - dy * s, y + oy + dx * s + dy * c};
        vx[i] = SDL_Vertex{position, colour, uv[i]};
    }
    return 1;
}

void gfx_sprite_sampling_pass(const int32_t* cmd_i32, const float* cmd_f32, int32_t instance_count) {
    // Advances even when there are no instances, so every pass names a new frame.
    g_instances.frame += 1;
    const uint64_t frame = g_instances.frame;
    for (int32_t k = 0; k < instance_count; ++k) {
        SpriteRecord* const r = gfx_live_sprite(cmd_i32[gfx_instance_i32(k) + GFX_INSTANCE_HANDLE]);
        // Dead handles are skipped instead of being charged to the fallback that is drawn for
        // them.
        if (r == nullptr) continue;
        // The first instance of a sprite in this pass resets its need, so earlier frames' values
        // don't carry over.
        if (r->frame_stamp != frame) {
            r->frame_stamp = frame;
            r->frame_need = 1.0;
        }
        const float* const f = &cmd_f32[gfx_instance_f32(k)];
        const double need = gfx_sampling_need(r, f[GFX_INSTANCE_W], f[GFX_INSTANCE_H], f[GFX_INSTANCE_SRC_W],
                                              f[GFX_INSTANCE_SRC_H], f[GFX_INSTANCE_SCALE_X],
                                              f[GFX_INSTANCE_SCALE_Y]);
        if (need > r->frame_need) r->frame_need = need;
    }
    // Raising waits until all instances are seen, so each record is raised once, with its largest
    // need.
    for (int32_t i = 0; i < gfx_sprite_capacity(); ++i) {
        SpriteRecord* const r = gfx_sprite_record(i);
        if (r->in_use && r->frame_stamp == frame) gfx_raise_sampling_multiplier(r, r->frame_need);
    }
}
