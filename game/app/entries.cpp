// The game module's entry table: the only way the host enters the game, and
// how it reaches the game's state snapshot.
#include "host/guest_api/entry_table.h"

#include "game/app/app.h"
#include "guest_runtime/bind.h"
#include "guest_runtime/snapshot.h"
#include "guest_runtime/writer/command_writer.h"

namespace {

void guest_bind_entry() {
    bind_globals();
    app_install_hooks();
}

int32_t guest_main_entry() { return app_main(); }

int32_t guest_tick_entry() { return app_tick(); }

int32_t guest_render_entry() {
    gfx_frame_begin();
    return gfx_frame_end(app_render());
}

}  // namespace

EntryTable guest_entry_table() {
    return EntryTable{guest_bind_entry,
                      guest_main_entry,
                      guest_tick_entry,
                      guest_render_entry,
                      kavrin_replay_state_snapshot_size,
                      kavrin_replay_state_snapshot_write,
                      kavrin_replay_state_snapshot_restore};
}
