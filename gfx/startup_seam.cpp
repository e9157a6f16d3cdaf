// Stand-ins for the resource, restore and watch code until it lands:
// nothing is watched, there is nothing to release or to bake again.
#include "gfx/gfx_state.h"
#include "gfx/startup_hooks.h"

#include <cstdio>
#include <cstdlib>

void gfx_log_provenance() {}
int32_t gfx_asset_watch_start() { return 0; }
void gfx_asset_watch_stop() {}
void gfx_watch() {}

// Joins a path to the root published in KAVRIN_ASSET_ROOT, without the
// normalisation and the containment check of the real resolver.
int32_t gfx_resolve_asset_path(const char* path, char* out, int32_t capacity) {
    if (out == nullptr || capacity < 2 || path == nullptr || path[0] == '\0') return 0;
    const char* root = getenv("KAVRIN_ASSET_ROOT");
    if (root == nullptr || root[0] == '\0') root = ".";
    const int n = snprintf(out, static_cast<size_t>(capacity), "%s/%s", root, path);
    return n > 0 && n < capacity ? 1 : 0;
}

void gfx_sprites_release_all() {}
void gfx_atlas_release_all() {}
void gfx_draw_state_clear() {}
void gfx_sprites_mark_dirty() {}

void gfx_restore_enter_background() { gfx_state()->drawing_allowed = 0; }
void gfx_restore_leave_background() {}
void gfx_restore_render_reset(int32_t) {}
int32_t gfx_restore_resources() {
    const GfxState* g = gfx_state();
    return g->renderer != nullptr && g->restore_state == RESTORE_READY ? 1 : 0;
}
