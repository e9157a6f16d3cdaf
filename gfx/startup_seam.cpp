// Stand-ins for the restore code until it lands.
#include "gfx/gfx_state.h"
#include "gfx/startup_hooks.h"

void gfx_restore_enter_background() { gfx_state()->drawing_allowed = 0; }
void gfx_restore_leave_background() {}
void gfx_restore_render_reset(int32_t) {}
int32_t gfx_restore_resources() {
    const GfxState* g = gfx_state();
    return g->renderer != nullptr && g->restore_state == RESTORE_READY ? 1 : 0;
}
