#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "game/screens/asset_loading.h"
#include "gfx/sprites/sprite_prefetch.h"
#include "gfx/sprites/sprites.h"
#include "guest_runtime/bind.h"
#include "guest_runtime/state_globals.h"
#include "host/runtime.h"
#include "tests/gfx/sprite_test_support.h"

namespace {

int32_t quiet_main() { return 0; }
int32_t quiet_tick() { return 0; }
int32_t quiet_render() { return 0; }

// The game names its sprite files when it binds; by the end of its start-up
// their decodes are under way, each at the raster its loading stage asks,
// so that every stage's load takes its own.
TEST(RuntimePrefetchTest, EveryLoadingStageTakesTheDecodeStartedAtStartUp) {
    const std::filesystem::path art = std::filesystem::path(WOLDRUN_BINARY_DIR) / "app/assets/generated";
    const std::filesystem::path copy = std::filesystem::path(test_asset_root()) / "assets/generated";
    std::filesystem::create_directories(copy);
    for (const auto& e : std::filesystem::directory_iterator(art)) {
        std::filesystem::copy_file(e.path(), copy / e.path().filename());
    }
    state_globals_reset();
    RuntimeConfig config{};
    config.width = 1280;
    config.height = 720;
    config.title = "Woldrun";
    const EntryTable entries{bind_globals, quiet_main, quiet_tick, quiet_render, nullptr, nullptr, nullptr};
    const SpritePrefetchCounts before = gfx_sprite_prefetch_counts();
    ASSERT_EQ(mobile_runtime_init(&config, &entries), HOST_CONTINUE);
    EXPECT_EQ(gfx_sprite_prefetch_counts().started - before.started, kAssetStageCount);
    for (int32_t stage = 0; stage < kAssetStageCount; ++stage) {
        const AssetStage s = asset_stage_entry(stage);
        EXPECT_GT(gfx_load_sprite(s.path, s.width, s.height), 0) << s.path;
    }
    const SpritePrefetchCounts after = gfx_sprite_prefetch_counts();
    EXPECT_EQ(after.taken - before.taken, kAssetStageCount);
    EXPECT_EQ(after.dropped - before.dropped, 0);
    EXPECT_EQ(after.pending, 0);
    mobile_runtime_shutdown();
}

}  // namespace
