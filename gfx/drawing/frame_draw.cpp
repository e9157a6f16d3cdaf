// The drawing walk of an accepted frame.
//
// The validator has already checked every count and reference, so the walk
// indexes the buffers directly.
#include "gfx/drawing/frame_draw.h"

#include <SDL3/SDL_render.h>

#include "gfx/contract/render_contract.h"
#include "gfx/device/gfx_state.h"
#include "gfx/drawing/sprite_batch.h"
#include "gfx/drawing/text_draw.h"

namespace {

// Kept between calls for the callers that fill and read it through the accessors; the two walks
// neither reset nor count anything here.
struct DrawState {
    GfxFrameStats stats;
    uint64_t frame_start;
};

DrawState g_draw;

// Lines queued before a clip change are drawn under the clip they were
// given in.
void push_clip(const float* cmd_f32, int32_t c) {
    gfx_flush_lines();
    gfx_push_clip(cmd_f32, c);
}

// Lines queued inside the clip must be drawn before it goes, or they would appear under the outer
// one.
void pop_clip() {
    gfx_flush_lines();
    gfx_pop_clip();
}

// Draws the instances first to first + count - 1 one by one, so first 10 and count 3 draw 10, 11
// and 12. A clip of -1 means the run has none of its own; otherwise its clip holds for this run
// only and the stack's clip is put back afterwards.
void draw_run_immediate(const int32_t* cmd_i32, const float* cmd_f32, int32_t r) {
    const int32_t* const run = &cmd_i32[gfx_run_i32(r)];
    const int32_t clip = run[GFX_RUN_CLIP];
    if (clip != -1) gfx_apply_run_clip(cmd_f32, clip);
    const int32_t first = run[GFX_RUN_FIRST];
    const int32_t count = run[GFX_RUN_COUNT];
    for (int32_t k = first; k < first + count; ++k) {
        const int32_t* const w = &cmd_i32[gfx_instance_i32(k)];
        const float* const f = &cmd_f32[gfx_instance_f32(k)];
        gfx_draw_sprite_immediate(w[GFX_INSTANCE_HANDLE], f[GFX_INSTANCE_X], f[GFX_INSTANCE_Y],
                                  f[GFX_INSTANCE_W], f[GFX_INSTANCE_H], f[GFX_INSTANCE_ROTATION],
                                  w[GFX_INSTANCE_COLOUR], f[GFX_INSTANCE_SRC_X],
                                  f[GFX_INSTANCE_SRC_Y], f[GFX_INSTANCE_SRC_W],
                                  f[GFX_INSTANCE_SRC_H], f[GFX_INSTANCE_ORIGIN_X],
                                  f[GFX_INSTANCE_ORIGIN_Y], f[GFX_INSTANCE_SCALE_X],
                                  f[GFX_INSTANCE_SCALE_Y]);
    }
    if (clip != -1) gfx_restore_stack_clip();
}

void fill_rect_record(const float* cmd_f32, int32_t j) {
    const float* const f = &cmd_f32[gfx_rect_f32(j)];
    gfx_fill_rect(f[GFX_RECT_X], f[GFX_RECT_Y], f[GFX_RECT_W], f[GFX_RECT_H], f[GFX_POOL_R],
                  f[GFX_POOL_G], f[GFX_POOL_B], f[GFX_POOL_A]);
}

}  // namespace

GfxFrameStats* gfx_frame_stats() { return &g_draw.stats; }
uint64_t gfx_frame_start() { return g_draw.frame_start; }
void gfx_set_frame_start(uint64_t start) { g_draw.frame_start = start; }

// The queue and stack are emptied even without a renderer, so nothing from an earlier frame
// carries over.
void gfx_prepare_frame() {
    const GfxState* const g = gfx_state();
    gfx_clear_line_queue();
    gfx_zero_clip_stack();
    SDL_Renderer* const renderer = gfx_renderer();
    if (renderer == nullptr) return;
    gfx_remove_clip(renderer);
    if (g->drawing_allowed) {
        // Needed after the loading screen, which leaves the draw blend mode at none.
        SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_BLEND);
        gfx_remove_clip(renderer);
    }
}

void gfx_draw_ordered(const int32_t* cmd_i32, const float* cmd_f32, const uint8_t* cmd_u8,
                      const GfxFrameCounts& n) {
    bool lines_pending = false;
    int32_t i = 0;
    while (i < n.order) {
        const int32_t e = cmd_i32[gfx_order_i32(i)];
        // Division truncates toward zero, so a negative entry could yield a negative index, which
        // the checks below, testing only the upper bound, would let through.
        if (e < 0) {
            i += 1;
            continue;
        }
        // An entry packs kind and index as kind x GFX_ORDER_KIND_SCALE + index. An index at or
        // past its clamped count matches no branch and the entry is skipped.
        const int32_t kind = e / GFX_ORDER_KIND_SCALE;
        const int32_t index = e % GFX_ORDER_KIND_SCALE;
        if (kind == ORDER_LINE && index < n.lines) {
            // Consecutive lines are drawn together, just before the next
            // command that is not a line.
            gfx_queue_lines(&cmd_f32[gfx_line_f32(index)], 1);
            lines_pending = true;
            i += 1;
        } else if ((kind == ORDER_SPRITE_RUN && index < n.runs) || (kind == ORDER_RECT && index < n.rects)) {
            if (lines_pending) gfx_flush_lines();
            // A batch may take in several entries and returns where to go on. From i = 4, a result
            // of 9 continues at 9, while a result of 4 continues at 5, so the loop always
            // advances.
            const int32_t next = gfx_draw_batch(cmd_i32, cmd_f32, i, n.order, n.rects, n.runs);
            i = next > i ? next : i + 1;
            lines_pending = false;
        } else if (kind == ORDER_TEXT && index < n.texts) {
            if (lines_pending) gfx_flush_lines();
            gfx_draw_text_entry(cmd_i32, cmd_f32, cmd_u8, n.text_bytes, index);
            lines_pending = false;
            i += 1;
        } else if (kind == ORDER_CLIP_PUSH && index < n.clips) {
            // push_clip flushes the queued lines itself, so only the flag is cleared here; the pop
            // below works the same way.
            push_clip(cmd_f32, index);
            lines_pending = false;
            i += 1;
        } else if (kind == ORDER_CLIP_POP && index == 0) {
            pop_clip();
            lines_pending = false;
            i += 1;
        } else {
            i += 1;
        }
    }
    // Lines at the end of the list have no later command to trigger their flush.
    if (lines_pending) gfx_flush_lines();
}

// Paints by kind: lines lowest, then rectangles, sprite runs and texts on top, each kind in buffer
// order. Clip records are not pushed here; a run can still name one for itself. All lines share
// one flush, which must come before the first rectangle to keep them underneath.
void gfx_draw_fixed_order(const int32_t* cmd_i32, const float* cmd_f32, const uint8_t* cmd_u8,
                          const GfxFrameCounts& n) {
    for (int32_t i = 0; i < n.lines; ++i) gfx_queue_lines(&cmd_f32[gfx_line_f32(i)], 1);
    gfx_flush_lines();
    for (int32_t j = 0; j < n.rects; ++j) fill_rect_record(cmd_f32, j);
    for (int32_t r = 0; r < n.runs; ++r) draw_run_immediate(cmd_i32, cmd_f32, r);
    for (int32_t t = 0; t < n.texts; ++t) gfx_draw_text_entry(cmd_i32, cmd_f32, cmd_u8, n.text_bytes, t);
}
