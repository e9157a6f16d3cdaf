/*
 * Keeps the nested clip rectangles and passes the innermost one to SDL. Each push stores its
 * rectangle already cut to the entry beneath, so the top alone describes the whole nesting and a
 * pop only has to apply the new top again. A run clip goes to the renderer without being stored,
 * so gfx_restore_stack_clip must follow it before drawing resumes under the stack's own clip.
 */
#include "gfx/primitives/clip_stack.h"

#include <SDL3/SDL_render.h>

#include <cmath>
#include <cstring>

#include "gfx/contract/render_contract.h"
#include "gfx/device/gfx_state.h"
#include "gfx/primitives/view_areas.h"

namespace {

// Live entries are those below depth, with the top at depth - 1.
struct ClipStack {
    GfxClipRect clips[GFX_MAX_CLIP_DEPTH];  // each already within the one below
    int32_t depth;
};

ClipStack g_stack;

bool finite4(float a, float b, float c, float d) {
    return std::isfinite(a) && std::isfinite(b) && std::isfinite(c) && std::isfinite(d);
}

// An integral clip coordinate, held within +-2^30.
int32_t clip_i32(double v) {
    // The limits are tested before the cast because converting an out-of-range double to int32_t
    // is undefined.
    constexpr double kLimit = 1073741824.0;
    if (v >= kLimit) return 1 << 30;
    if (v <= -kLimit) return -(1 << 30);
    return static_cast<int32_t>(v);
}

}  // namespace

// Cuts the rectangle to the logical area, then to the parent. In an 800x600 area, {-10, 5, 50, 20}
// becomes {0, 5, 40, 20}; a parent {20, 0, 100, 10} then leaves {20, 5, 20, 5}.
GfxClipRect gfx_intersect_clip(GfxClipRect rect, const GfxClipRect* parent) {
    if (!finite4(rect.x, rect.y, rect.w, rect.h)) return GfxClipRect{};
    const DisplayMetrics* const m = gfx_display_metrics();
    const PresentationState* const p = gfx_presentation();
    const bool metrics = m->logical_width > 0 && m->logical_height > 0;
    const float area_w = static_cast<float>(metrics ? m->logical_width : p->logical_width);
    const float area_h = static_cast<float>(metrics ? m->logical_height : p->logical_height);
    float x0 = rect.x > 0.0f ? rect.x : 0.0f;
    float y0 = rect.y > 0.0f ? rect.y : 0.0f;
    const float x1 = rect.x + rect.w < area_w ? rect.x + rect.w : area_w;
    const float y1 = rect.y + rect.h < area_h ? rect.y + rect.h : area_h;
    float w = x1 > x0 ? x1 - x0 : 0.0f;
    float h = y1 > y0 ? y1 - y0 : 0.0f;
    if (parent != nullptr) {
        // Both far edges are taken before x0 and y0 move to the parent's, since they depend on the
        // old origin.
        const float right = x0 + w < parent->x + parent->w ? x0 + w : parent->x + parent->w;
        const float bottom = y0 + h < parent->y + parent->h ? y0 + h : parent->y + parent->h;
        x0 = x0 > parent->x ? x0 : parent->x;
        y0 = y0 > parent->y ? y0 : parent->y;
        w = right - x0 > 0.0f ? right - x0 : 0.0f;
        h = bottom - y0 > 0.0f ? bottom - y0 : 0.0f;
    }
    // Adding a huge finite x to a huge w can still overflow to infinity.
    if (!finite4(x0, y0, w, h)) return GfxClipRect{};
    return GfxClipRect{x0, y0, w, h};
}

void gfx_set_clip_rect(GfxClipRect rect) {
    SDL_Renderer* const renderer = gfx_renderer();
    if (renderer == nullptr) return;
    // An unknown area clips everything rather than nothing, and so does an
    // empty one wherever it lies.
    if (!finite4(rect.x, rect.y, rect.w, rect.h) || !(rect.w > 0.0f) || !(rect.h > 0.0f)) rect = GfxClipRect{};
    // Bounded so that the renderer's own x + w stays within its integers.
    const SDL_Rect r{clip_i32(std::floor(static_cast<double>(rect.x))),
                     clip_i32(std::floor(static_cast<double>(rect.y))),
                     clip_i32(std::ceil(static_cast<double>(rect.w))),
                     clip_i32(std::ceil(static_cast<double>(rect.h)))};
    SDL_SetRenderClipRect(renderer, &r);
    gfx_view_area_clip(&r);
}

// The depth stays as it was. The index is not checked here, so callers must rule out -1 first.
void gfx_apply_run_clip(const float* cmd_f32, int32_t clip) {
    const float* const f = &cmd_f32[gfx_clip_f32(clip)];
    const GfxClipRect* const parent = g_stack.depth > 0 ? &g_stack.clips[g_stack.depth - 1] : nullptr;
    gfx_set_clip_rect(gfx_intersect_clip(GfxClipRect{f[0], f[1], f[2], f[3]}, parent));
}

void gfx_restore_stack_clip() {
    if (g_stack.depth > 0) {
        gfx_set_clip_rect(g_stack.clips[g_stack.depth - 1]);
    } else {
        // With no entries the clip is lifted; applying gfx_clip_top's empty rectangle would hide
        // everything.
        gfx_remove_clip(gfx_renderer());
    }
}

void gfx_clear_clip_stack() {
    gfx_zero_clip_stack();
    gfx_remove_clip(gfx_renderer());
}

int32_t gfx_clip_depth() { return g_stack.depth; }
// An empty result can also be a real top that clips everything; gfx_clip_depth tells the two
// apart.
GfxClipRect gfx_clip_top() { return g_stack.depth > 0 ? g_stack.clips[g_stack.depth - 1] : GfxClipRect{}; }

void gfx_push_clip(const float* cmd_f32, int32_t c) {
    if (g_stack.depth >= GFX_MAX_CLIP_DEPTH) return;  // a valid frame never nests deeper
    const float* const f = &cmd_f32[gfx_clip_f32(c)];
    const GfxClipRect rect{f[0], f[1], f[2], f[3]};
    const GfxClipRect* const parent = g_stack.depth > 0 ? &g_stack.clips[g_stack.depth - 1] : nullptr;
    const GfxClipRect clipped = gfx_intersect_clip(rect, parent);
    // Stored even when empty, so that its pop still matches, and in unrounded floats, so nested
    // cuts don't build on rounded edges.
    g_stack.clips[g_stack.depth] = clipped;
    g_stack.depth += 1;
    gfx_set_clip_rect(clipped);
}

void gfx_pop_clip() {
    if (g_stack.depth <= 0) return;
    g_stack.depth -= 1;
    g_stack.clips[g_stack.depth] = GfxClipRect{};
    gfx_restore_stack_clip();
}

// Resets only the stored entries; the renderer keeps its current clip until another call changes
// it.
void gfx_zero_clip_stack() {
    memset(g_stack.clips, 0, sizeof g_stack.clips);
    g_stack.depth = 0;
}

void gfx_remove_clip(SDL_Renderer* renderer) {
    if (renderer != nullptr) SDL_SetRenderClipRect(renderer, nullptr);
    gfx_view_area_clip(nullptr);
}
