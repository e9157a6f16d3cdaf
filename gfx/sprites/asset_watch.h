// The asset watch: one thread that notices changes under the asset root,
// and the once-per-frame poll on the main thread that bakes changed sprites
// again under their handles.
#pragma once

#include <cstdint>

// Fixes the asset root, opens the change notification on the root and every
// folder below it and starts the watch thread: 1 when watching runs. A
// failed step closes what was opened, silently.
int32_t gfx_asset_watch_start();
// Signals the stop event and waits up to GFX_WATCH_STOP_TIMEOUT_MS for the
// thread; a thread that does not end is detached with its handles left
// open, so they are never closed under it.
void gfx_asset_watch_stop();
// The poll: after a change, every sprite whose file is newer than its bake
// is baked again.
void gfx_watch();

// 1 while a watch thread exists.
int32_t gfx_asset_watch_running();
// 1 when the last stop joined its thread (0 when it had to detach it).
int32_t gfx_asset_watch_joined();

constexpr int32_t GFX_WATCH_STOP_TIMEOUT_MS = 5000;
