#include "gfx/frame/render_restore.h"

#include "gfx/text/cached_text.h"
#include "gfx/text/fonts.h"
#include "gfx/device/gfx_state.h"
#include "gfx/device/loading_screen.h"
#include "gfx/drawing/sprite_batch.h"
#include "gfx/sprites/sprites.h"
#include "host/base/log.h"

namespace {

struct FontRestoreLog {
    const GfxState* g;
    const char* reason;
};

// Each font whose atlas does not bake again is logged; the walk goes on.
void log_font_restore_failure(const FontSlot* f, int32_t handle, void* context) {
    const FontRestoreLog* const l = static_cast<const FontRestoreLog*>(context);
    log_info("Kavrin renderer restore failed: stage=font handle=%d path=<retained-font-bytes> logical=%dx%d "
             "raster=%dx%d backend=%s surface_generation=%u renderer_generation=%u reason=%s "
             "failure=atlas_rebuild_failed",
             handle, f->logical_size, f->logical_size, f->raster_size, f->raster_size, "sdl",
             l->g->surface_generation, l->g->renderer_generation, l->reason);
}

bool restore_fonts(const GfxState* g, const char* reason) {
    FontRestoreLog log{g, reason};
    return gfx_fonts_rebake(log_font_restore_failure, &log) != 0;
}

}  // namespace

uint32_t gfx_next_render_generation(uint32_t generation) { return generation == UINT32_MAX ? 1 : generation + 1; }

void gfx_restore_enter_background() {
    GfxState* const g = gfx_state();
    if (g->restore_state != RESTORE_NOT_INITIALIZED) {
        g->saved_restore_state = g->restore_state;
        g->restore_state = RESTORE_BACKGROUND;
        g->restore_reason = RESTORE_REASON_BACKGROUND;
    }
    g->drawing_allowed = 0;
}

void gfx_restore_leave_background() {
    GfxState* const g = gfx_state();
    if (g->restore_state != RESTORE_BACKGROUND) return;
    g->restore_reason = RESTORE_REASON_FOREGROUND;
    // Nothing was lost unless a reset came in between (that one left the
    // background state already) or the application left mid-restore.
    g->restore_state = g->saved_restore_state == RESTORE_READY ? RESTORE_READY : RESTORE_PENDING;
}

void gfx_restore_render_reset(int32_t reason) {
    GfxState* const g = gfx_state();
    if (g->restore_state != RESTORE_NOT_INITIALIZED) {
        g->surface_generation = gfx_next_render_generation(g->surface_generation);
        g->renderer_generation = gfx_next_render_generation(g->renderer_generation);
        g->restore_state = RESTORE_PENDING;
        g->restore_reason = reason;
    }
    // The textures are gone whatever the state: drop them before anything
    // could draw from them, and show a picture that needs none.
    gfx_invalidate_resources();
    gfx_show_loading_screen();
    log_info("Kavrin renderer resources invalidated: backend=sdl reason=%s surface_generation=%u "
             "renderer_generation=%u",
             gfx_restore_reason_name(reason), g->surface_generation, g->renderer_generation);
}

void gfx_invalidate_resources() {
    gfx_sprites_invalidate();
    gfx_draw_state_clear();
    gfx_fonts_invalidate();
    gfx_state()->drawing_allowed = 0;
}

int32_t gfx_restore_resources() {
    GfxState* const g = gfx_state();
    switch (g->restore_state) {
        case RESTORE_READY:
            return 1;
        case RESTORE_PENDING:
        case RESTORE_FAILED:
            break;
        default:  // not initialised, in the background, or already restoring
            return 0;
    }
    g->restore_state = RESTORE_RESTORING;
    const char* const reason = gfx_restore_reason_name(g->restore_reason);
    bool ok = g->renderer != nullptr;
    // Sprites, then the fallback sprite; each failure is logged there.
    if (!gfx_sprites_restore(reason)) ok = false;
    if (!restore_fonts(g, reason)) ok = false;
    // Cached runs are laid out against the font atlases, so only once
    // everything else is back.
    if (ok && !gfx_rebuild_text_cache()) {
        ok = false;
        log_info("Kavrin renderer restore failed: stage=cached_text handle=0 path=<retained-text-runs> logical=0x0 "
                 "raster=0x0 backend=%s surface_generation=%u renderer_generation=%u reason=%s "
                 "failure=quad_rebuild_failed",
                 "sdl", g->surface_generation, g->renderer_generation, reason);
    }
    if (!ok) {
        // Nothing is drawn this frame; the next one tries the whole rebuild again.
        g->restore_state = RESTORE_FAILED;
        return 0;
    }
    g->restore_state = RESTORE_READY;
    log_info("Kavrin renderer resources restored: backend=%s surface_generation=%u renderer_generation=%u reason=%s "
             "sprites=%d",
             "sdl", g->surface_generation, g->renderer_generation, reason, gfx_sprite_live_count());
    return 1;
}
