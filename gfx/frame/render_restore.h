// Restoring the renderer's resources after it lost them: a small state
// machine (RenderRestoreState in gfx/device/gfx_state.h) fed by the event pump's
// reset and background events and asked once per frame whether the frame
// may be drawn. A reset throws every texture away at once and advances both
// render generations; the next frames rebuild sprites, fonts and cached text
// runs, retrying every frame until all of them are back. Main thread only.
#pragma once

#include <cstdint>

// SDL_EVENT_WILL_ENTER_BACKGROUND: drawing stops until the foreground.
void gfx_restore_enter_background();
// SDL_EVENT_DID_ENTER_FOREGROUND: back to ready when nothing was lost in
// between, else to a pending restore.
void gfx_restore_leave_background();
// SDL_EVENT_RENDER_TARGETS_RESET or SDL_EVENT_RENDER_DEVICE_RESET (reason
// RESTORE_REASON_TARGETS_RESET or RESTORE_REASON_DEVICE_RESET): both
// generations advance, every resource is dropped and the loading screen is
// shown until the restore.
void gfx_restore_render_reset(int32_t reason);
// Drops every GPU resource: atlas pages, sprite textures (the records are
// baked again before they are next drawn), the fallback sprite, the batch
// state and the font atlases; drawing stops.
void gfx_invalidate_resources();
// The per-frame restore check: 1 when this frame may be drawn. A pending or
// failed restore rebuilds everything here.
int32_t gfx_restore_resources();
// A render generation advanced by one reset: 0 is skipped when it wraps.
uint32_t gfx_next_render_generation(uint32_t generation);
