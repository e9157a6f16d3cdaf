/*
 * Turns a frame's commands into a list of pixel sets in drawing order, then walks that list
 * backwards to find which writes end up covered. The forward pass decodes each order entry and
 * rasterises rectangles, sprite quads and glyph boxes through one convex polygon fill, noting
 * whether each set is opaque. The backward pass keeps a mask of pixels already covered by later
 * opaque sets and counts every write against it. Nothing is drawn, but sprite corners are computed
 * in the sprite batch's own vertex storage, which is overwritten on the way.
 */
#include "bench/overdraw.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "gfx/text/cached_text.h"
#include "gfx/text/fonts.h"
#include "gfx/contract/frame_validate.h"
#include "gfx/contract/render_contract.h"
#include "gfx/drawing/sprite_batch.h"
#include "gfx/drawing/text_draw.h"

namespace {

// One write of the frame: a clear, a rectangle, a single sprite instance or a whole text. A pixel
// may be listed twice where glyph boxes of one text overlap, and then counts as two writes.
struct Area {
    std::vector<int32_t> pixels;  // indices into the view
    bool opaque;
};

struct Point {
    float x, y;
};

// The pixels whose centres lie inside the convex polygon p (n corners in
// order around it).
void fill_polygon(const Point* p, int32_t n, int32_t w, int32_t h, std::vector<int32_t>* out) {
    float x0 = p[0].x, x1 = p[0].x, y0 = p[0].y, y1 = p[0].y;
    for (int32_t i = 1; i < n; ++i) {
        x0 = std::min(x0, p[i].x);
        x1 = std::max(x1, p[i].x);
        y0 = std::min(y0, p[i].y);
        y1 = std::max(y1, p[i].y);
    }
    // The bounding box is cut to the view, so every index pushed is valid. A shape wholly outside
    // gives an empty range: x from -5 to -1 yields left 0 and right -1.
    const int32_t left = std::max(0, static_cast<int32_t>(std::floor(x0)));
    const int32_t right = std::min(w - 1, static_cast<int32_t>(std::ceil(x1)));
    const int32_t top = std::max(0, static_cast<int32_t>(std::floor(y0)));
    const int32_t bottom = std::min(h - 1, static_cast<int32_t>(std::ceil(y1)));
    for (int32_t y = top; y <= bottom; ++y) {
        for (int32_t x = left; x <= right; ++x) {
            const float cx = static_cast<float>(x) + 0.5f;
            const float cy = static_cast<float>(y) + 0.5f;
            // The centre is inside when it lies on the same side of every edge, whichever side
            // that is, so corners may run in either direction, as a mirrored quad's do. A centre
            // exactly on an edge has a cross product of zero and counts as inside: x = 2.5 with
            // width 1 takes both columns 2 and 3.
            int32_t sign = 0;
            bool inside = true;
            for (int32_t i = 0; i < n && inside; ++i) {
                const Point& a = p[i];
                const Point& b = p[(i + 1) % n];
                const float cross = (b.x - a.x) * (cy - a.y) - (b.y - a.y) * (cx - a.x);
                const int32_t s = cross > 0.0f ? 1 : (cross < 0.0f ? -1 : 0);
                if (s != 0 && sign != 0 && s != sign) inside = false;
                if (s != 0) sign = s;
            }
            if (inside) out->push_back(y * w + x);
        }
    }
}

void fill_rect(float x, float y, float rw, float rh, int32_t w, int32_t h, std::vector<int32_t>* out) {
    // Written as a negated test so that NaN is turned away along with zero and negative sizes. The
    // polygon test alone would accept a centre lying on a rectangle of no area.
    if (!(rw > 0.0f) || !(rh > 0.0f)) return;
    const Point p[4] = {{x, y}, {x + rw, y}, {x + rw, y + rh}, {x, y + rh}};
    fill_polygon(p, 4, w, h, out);
}

}  // namespace

// w and h must be at least 1: the mean divides by their product and the maximum is read from an
// array of that size.
FrameOverdraw frame_overdraw(const int32_t* cmd_i32, const float* cmd_f32, int32_t w, int32_t h) {
    const GfxFrameCounts n = gfx_clamp_frame_counts(cmd_i32);
    std::vector<Area> areas;
    // Both clears are opaque and cover the full view, so a cleared frame has at least two writes
    // per pixel and its first clear is always one hidden command, w * h pixels of it.
    if (cmd_i32[GFX_HDR_FLAGS] & GFX_FRAME_CLEAR) {
        for (int32_t k = 0; k < 2; ++k) {
            Area clear{{}, true};
            fill_rect(0.0f, 0.0f, static_cast<float>(w), static_cast<float>(h), w, h, &clear.pixels);
            areas.push_back(std::move(clear));
        }
    }
    for (int32_t i = 0; i < n.order; ++i) {
        const int32_t e = cmd_i32[gfx_order_i32(i)];
        // A negative entry would leave a negative remainder, which would pass the index tests
        // below and read before the pool.
        if (e < 0) continue;
        const int32_t kind = e / GFX_ORDER_KIND_SCALE;
        const int32_t index = e % GFX_ORDER_KIND_SCALE;
        if (kind == ORDER_RECT && index < n.rects) {
            const float* const f = &cmd_f32[gfx_rect_f32(index)];
            // Only an alpha of exactly 1 hides what lies beneath; a translucent rectangle still
            // counts as a write.
            Area a{{}, f[GFX_POOL_A] == 1.0f};
            fill_rect(f[GFX_RECT_X], f[GFX_RECT_Y], f[GFX_RECT_W], f[GFX_RECT_H], w, h, &a.pixels);
            areas.push_back(std::move(a));
        } else if (kind == ORDER_SPRITE_RUN && index < n.runs) {
            const int32_t* const run = &cmd_i32[gfx_run_i32(index)];
            for (int32_t k = run[GFX_RUN_FIRST]; k < run[GFX_RUN_FIRST] + run[GFX_RUN_COUNT]; ++k) {
                const SpriteRecord* const sprite = gfx_sprite_for_instance(cmd_i32, k);
                if (sprite == nullptr || !gfx_sprite_quad(cmd_i32, cmd_f32, k, 0, sprite)) continue;
                // The quad was just written at vertex 0, and the next instance reuses the place,
                // so its corners are copied out at once.
                const SDL_Vertex* const v = gfx_batch_vertices();
                const Point p[4] = {{v[0].position.x, v[0].position.y},
                                    {v[1].position.x, v[1].position.y},
                                    {v[2].position.x, v[2].position.y},
                                    {v[3].position.x, v[3].position.y}};
                const uint32_t colour = static_cast<uint32_t>(cmd_i32[gfx_instance_i32(k) + GFX_INSTANCE_COLOUR]);
                // The colour word is compared unsigned, so a stored -1 is the untinted white; any
                // other tint or alpha makes the quad count as see-through.
                Area a{{}, sprite->opaque != 0 && colour == 0xFFFFFFFFu};
                fill_polygon(p, 4, w, h, &a.pixels);
                areas.push_back(std::move(a));
            }
        } else if (kind == ORDER_TEXT && index < n.texts) {
            const int32_t* const t = &cmd_i32[gfx_text_i32(index)];
            const float* const f = &cmd_f32[gfx_text_f32(index)];
            Area a{{}, false};
            if (t[GFX_TEXT_OFFSET] < 0) {
                const int32_t e2 = gfx_cached_text_from_handle(-t[GFX_TEXT_OFFSET]);
                const CachedTextRun* const r = gfx_cached_text_run(e2);
                // A null run leaves q null, and the loop tests q before it reads r's glyph count.
                const GlyphQuad* const q = r != nullptr ? gfx_cached_text_glyphs(r->first_glyph) : nullptr;
                for (int32_t g = 0; q != nullptr && g < r->glyph_count; ++g) {
                    fill_rect(f[GFX_TEXT_X] + q[g].x0, f[GFX_TEXT_Y] + q[g].y0, q[g].x1 - q[g].x0, q[g].y1 - q[g].y0,
                              w, h, &a.pixels);
                }
            }
            areas.push_back(std::move(a));
        }
    }

    // From the last write back: a write is hidden where a later opaque one
    // has already covered its pixel.
    std::vector<uint8_t> covered(static_cast<size_t>(w) * h, 0);
    std::vector<int32_t> count(static_cast<size_t>(w) * h, 0);
    FrameOverdraw o{};
    int64_t writes = 0;
    int64_t hidden = 0;
    // Take a 4 by 1 view, cleared, with an opaque rectangle on two pixels. The rectangle adds 2
    // writes, the second clear 4 with 2 hidden, the first clear 4 all hidden. That is 10 writes,
    // 2.5 per pixel, at most 3 on one, a hidden share of 0.6 and one hidden command of 4 pixels.
    for (auto a = areas.rbegin(); a != areas.rend(); ++a) {
        int64_t own_hidden = 0;
        for (const int32_t p : a->pixels) {
            count[p] += 1;
            if (covered[p]) own_hidden += 1;
        }
        writes += static_cast<int64_t>(a->pixels.size());
        hidden += own_hidden;
        // An area with no pixels in the view would match at 0 == 0, so it is excluded. Partly
        // hidden areas add to the share only.
        if (!a->pixels.empty() && own_hidden == static_cast<int64_t>(a->pixels.size())) {
            o.hidden_commands += 1;
            o.hidden_pixels += own_hidden;
        }
        // Marked only after the area's own pixels are counted, or an opaque area would hide
        // itself.
        if (a->opaque) {
            for (const int32_t p : a->pixels) covered[p] = 1;
        }
    }
    o.writes_per_pixel = static_cast<double>(writes) / (static_cast<double>(w) * h);
    o.most = *std::max_element(count.begin(), count.end());
    o.hidden_share = writes > 0 ? static_cast<double>(hidden) / static_cast<double>(writes) : 0.0;
    return o;
}
