// Stand-ins for the atlas and the sprite batching until they land: sprites
// take the path of a sprite that failed to load (no record, no fallback):
// instances are skipped while rectangles and run clips are drawn as the
// batcher would.
#include "gfx/atlas.h"
#include "gfx/frame_draw.h"
#include "gfx/render_contract.h"
#include "gfx/sprite_batch.h"

int32_t gfx_set_atlas_page_size(int32_t n) { return n >= 256 && n <= 4096 && (n & (n - 1)) == 0; }

int32_t gfx_draw_batch(const int32_t* cmd_i32, const float* cmd_f32, int32_t i, int32_t order_count,
                       int32_t rect_count, int32_t run_count) {
    for (; i < order_count; ++i) {
        const int32_t e = cmd_i32[gfx_order_i32(i)];
        if (e < 0) break;
        const int32_t kind = e / GFX_ORDER_KIND_SCALE;
        const int32_t index = e % GFX_ORDER_KIND_SCALE;
        if (kind == ORDER_RECT) {
            if (index >= rect_count) continue;
            const float* const f = &cmd_f32[gfx_rect_f32(index)];
            gfx_fill_rect(f[GFX_RECT_X], f[GFX_RECT_Y], f[GFX_RECT_W], f[GFX_RECT_H], f[GFX_POOL_R],
                          f[GFX_POOL_G], f[GFX_POOL_B], f[GFX_POOL_A]);
        } else if (kind == ORDER_SPRITE_RUN) {
            if (index >= run_count) continue;
            const int32_t clip = cmd_i32[gfx_run_i32(index) + GFX_RUN_CLIP];
            if (clip != -1) {
                gfx_apply_run_clip(cmd_f32, clip);
                gfx_restore_stack_clip();
            }
        } else {
            break;
        }
    }
    return i;
}

void gfx_draw_sprite_immediate(int32_t, float, float, float, float, float, int32_t, float, float,
                               float, float, float, float, float, float) {}
void gfx_sprite_sampling_pass(const int32_t*, const float*, int32_t) {}
