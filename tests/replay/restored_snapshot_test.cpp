// Restored state can be any bytes: a replay's initial state comes from a
// file. Random snapshots restored into the game then run ticks and renders;
// under the sanitizer build any unbounded read or overflow shows here.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "guest_runtime/snapshot.h"
#include "guest_runtime/state_globals.h"
#include "host/guest_api/entry_table.h"
#include "host/registry.h"
#include "tests/host/temp_pref_folder.h"

namespace {

TEST(RestoredSnapshot, RandomStatesTickAndRender) {
    TempPrefFolder prefs;
    state_globals_reset();
    registry_reset();
    const EntryTable entries = guest_entry_table();
    entries.bind();
    ASSERT_EQ(entries.main(), 0);
    std::mt19937 noise(2024);
    std::vector<uint8_t> image(static_cast<size_t>(kavrin_replay_state_snapshot_size()));
    for (int round = 0; round < 40; ++round) {
        // Half the rounds keep the bytes small, so counts and indices land
        // inside their tables and the passes reach the values behind them.
        const uint32_t mask = round % 2 == 0 ? 0xff : 0x03;
        for (uint8_t& b : image) b = static_cast<uint8_t>(noise() & mask);
        ASSERT_EQ(kavrin_replay_state_snapshot_restore(image.data(), static_cast<int32_t>(image.size())),
                  static_cast<int32_t>(image.size()));
        for (int frame = 0; frame < 3; ++frame) {
            memset(host_i32, 0, sizeof host_i32);
            memset(host_f32, 0, sizeof host_f32);
            host_i32[7] = 1;  // one pointer, held down
            host_i32[545] = 1;
            host_f32[0] = static_cast<float>(noise() % 1600);
            host_f32[1] = static_cast<float>(noise() % 720);
            entries.tick();
            entries.render();
        }
    }
    registry_reset();
    state_globals_reset();
}

}  // namespace
