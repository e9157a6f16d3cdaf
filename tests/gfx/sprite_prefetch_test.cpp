#include "gfx/sprites/sprite_prefetch.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "gfx/sprites/sprite_bake.h"
#include "gfx/sprites/sprite_decoder.h"
#include "tests/gfx/sprite_test_support.h"

namespace {

uint64_t inode_of(const std::string& file) {
    struct stat st{};
    return stat(file.c_str(), &st) == 0 ? static_cast<uint64_t>(st.st_ino) : 0;
}

// The processes this one has started and not yet reaped, over all its
// threads (a decoder is the child of the thread that started it).
std::vector<std::string> children() {
    std::vector<std::string> found;
    DIR* const tasks = opendir("/proc/self/task");
    if (tasks == nullptr) return found;
    while (const dirent* e = readdir(tasks)) {
        if (e->d_name[0] == '.') continue;
        std::ifstream in(std::string("/proc/self/task/") + e->d_name + "/children");
        std::string pid;
        while (in >> pid) found.push_back(pid);
    }
    closedir(tasks);
    return found;
}

// Counts since the fixture began.
struct Delta {
    SpritePrefetchCounts at = gfx_sprite_prefetch_counts();
    SpritePrefetchCounts now() const {
        const SpritePrefetchCounts c = gfx_sprite_prefetch_counts();
        return SpritePrefetchCounts{c.started - at.started, c.taken - at.taken, c.dropped - at.dropped, c.pending};
    }
};

class SpritePrefetchTest : public SpriteRendererTest {
protected:
    void TearDown() override {
        SpriteRendererTest::TearDown();
        EXPECT_EQ(gfx_sprite_prefetch_counts().pending, 0);
        for (const char* v : {"KAVRIN_GFX_SPRITE_DECODER", "KAVRIN_GFX_MAX_SPRITES", "KAVRIN_GFX_SPRITE_DECODE_BUDGET_MS",
                              "KAVRIN_GFX_MAX_SPRITE_FILE_BYTES"}) {
            unsetenv(v);
        }
        gfx_sprite_limits_forget();
    }
};

// A PNG declares twice its logical size, an SVG its own: a load at that
// size takes the decode started when the file was named, and the record
// holds the file as the prefetch opened it.
TEST_F(SpritePrefetchTest, ALoadAtTheDeclaredSizeTakesThePrefetch) {
    const std::string png = asset_file("taken/dog.png");
    const std::string svg = asset_file("taken/band.svg");
    write_solid_png(png, 16, 12, Rgba{200, 10, 10, 255});
    write_text_file(svg, solid_svg(10, 6, "#00ff00"));
    const Delta d;
    gfx_prefetch_sprite("/assets/taken/dog.png");
    gfx_prefetch_sprite("/assets/taken/band.svg");
    gfx_prefetch_sprite("/assets/taken/./dog.png");  // the same file: once
    EXPECT_EQ(d.now().started, 2);
    EXPECT_EQ(d.now().pending, 2);

    const int32_t dog = gfx_load_sprite("/assets/taken/dog.png", 8, 6);
    const int32_t band = gfx_load_sprite("/assets/taken/band.svg", 10, 6);
    ASSERT_GT(dog, 0);
    ASSERT_GT(band, 0);
    EXPECT_EQ(d.now().taken, 2);
    EXPECT_EQ(d.now().dropped, 0);
    EXPECT_EQ(d.now().pending, 0);
    const SpriteRecord* const r = gfx_sprite_from_handle(dog);
    EXPECT_EQ(r->raster_width, 8);
    EXPECT_EQ(r->raster_height, 6);
    EXPECT_EQ(r->source_width, 16);
    EXPECT_EQ(r->source_height, 12);
    EXPECT_EQ(r->source_inode, inode_of(png));
    EXPECT_EQ(r->decode, nullptr);
    // A second load of the file at another size decodes anew.
    EXPECT_GT(gfx_load_sprite("/assets/taken/dog.png", 16, 12), 0);
    EXPECT_EQ(d.now().taken, 2);
}

// A prefetch that does not fit the load is ended and the load decodes as
// it would have: another raster (the load's size, or the ratio changed
// since), a file replaced or rewritten since, or the budget spent by now.
TEST_F(SpritePrefetchTest, APrefetchThatDoesNotFitTheLoadIsEnded) {
    const std::string file = asset_file("stale/a.png");
    write_solid_png(file, 16, 16, Rgba{255, 0, 0, 255});
    {
        const Delta d;
        gfx_prefetch_sprite("/assets/stale/a.png");
        // Replaced by another file of the same size and kind.
        write_solid_png(file + ".new", 16, 16, Rgba{0, 0, 255, 255});
        ASSERT_EQ(rename((file + ".new").c_str(), file.c_str()), 0);
        const int32_t h = gfx_load_sprite("/assets/stale/a.png", 8, 8);
        ASSERT_GT(h, 0);
        EXPECT_EQ(d.now().taken, 0);
        EXPECT_EQ(d.now().dropped, 1);
        EXPECT_EQ(gfx_sprite_from_handle(h)->source_inode, inode_of(file));
        gfx_release_sprite(h);
    }
    {
        const Delta d;
        gfx_prefetch_sprite("/assets/stale/a.png");
        const int32_t h = gfx_load_sprite("/assets/stale/a.png", 9, 8);
        ASSERT_GT(h, 0);
        EXPECT_EQ(gfx_sprite_from_handle(h)->raster_width, 9);
        EXPECT_EQ(d.now().dropped, 1);
        gfx_release_sprite(h);
    }
    {
        const Delta d;
        gfx_prefetch_sprite("/assets/stale/a.png");
        gfx_state()->sprite_raster_ratio = GfxRatio{2, 1};
        const int32_t h = gfx_load_sprite("/assets/stale/a.png", 8, 8);
        ASSERT_GT(h, 0);
        EXPECT_EQ(gfx_sprite_from_handle(h)->raster_width, 16);
        EXPECT_EQ(d.now().dropped, 1);
        gfx_release_sprite(h);
        gfx_state()->sprite_raster_ratio = GfxRatio{1, 1};
    }
    {
        // The budget counts what prefetches spend, and a load once it is
        // spent is refused as it would be without one.
        setenv("KAVRIN_GFX_SPRITE_DECODE_BUDGET_MS", "1", 1);
        gfx_sprite_limits_forget();
        write_solid_png(asset_file("stale/b.png"), 16, 16, Rgba{0, 255, 0, 255});
        const Delta d;
        gfx_prefetch_sprite("/assets/stale/a.png");
        gfx_prefetch_sprite("/assets/stale/b.png");
        EXPECT_EQ(d.now().started, 2);
        LogCapture log;
        EXPECT_GT(gfx_load_sprite("/assets/stale/a.png", 8, 8), 0);
        EXPECT_EQ(d.now().taken, 1);
        EXPECT_GE(gfx_sprite_decoder_spent_ms(), 1);
        EXPECT_EQ(gfx_load_sprite("/assets/stale/b.png", 8, 8), 0);
        EXPECT_EQ(d.now().dropped, 1);
        EXPECT_EQ(log.count_starting("Kavrin resource preparation: kind=sprite event=refused status=decoder-refused "
                                     "path=" + asset_file("stale/b.png") + " reason=decoder-budget spent_ms="),
                  1);
    }
}

// The decoder's refusal is written when the game asks for the sprite, once,
// not when the prefetch ran into it.
TEST_F(SpritePrefetchTest, ARefusalIsWrittenAtTheLoad) {
    const std::string file = asset_file("refused/a.png");
    // A PNG header of 8 x 8 and nothing a decoder can read after it.
    std::string bytes("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR\0\0\0\x08\0\0\0\x08\x08\x06\0\0\0", 29);
    bytes += "not the rest of a PNG";
    write_text_file(file, bytes);
    LogCapture log;
    const Delta d;
    gfx_prefetch_sprite("/assets/refused/a.png");
    ASSERT_EQ(d.now().started, 1);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(log.count_starting("gfx_load_sprite: failed"), 0);
    EXPECT_EQ(gfx_load_sprite("/assets/refused/a.png", 4, 4), 0);
    EXPECT_EQ(d.now().taken, 1);
    EXPECT_EQ(log.count_starting("gfx_load_sprite: failed to bake " + file), 1);
    EXPECT_EQ(log.count_starting("gfx_load_sprite: failed path=/assets/refused/a.png"), 1);
}

// Only texts that name a sprite file under the asset root whose size its
// first bytes declare, within the bake's limits and the table's.
TEST_F(SpritePrefetchTest, OnlyNamedSpriteFilesWithADeclaredSizeArePrefetched) {
    write_solid_png(asset_file("named/a.png"), 4, 4, Rgba{1, 2, 3, 255});
    write_solid_png(asset_file("named/b.PNG"), 4, 4, Rgba{1, 2, 3, 255});
    write_solid_png(asset_file("named/c.png"), 4, 4, Rgba{1, 2, 3, 255});
    write_text_file(asset_file("named/short.png"), std::string("\x89PNG\r\n\x1a\n", 8));
    write_text_file(asset_file("named/text.png"), "<svg width=\"4\" height=\"4\"/>");
    write_text_file(asset_file("named/percent.svg"), "<svg width=\"100%\" height=\"4\"/>");
    write_text_file(asset_file("named/unsized.svg"), "<svg viewBox=\"0 0 4 4\"/>");
    write_text_file(asset_file("named/late.svg"), std::string(5000, ' ') + solid_svg(4, 4, "red"));
    write_text_file(asset_file("named/huge.svg"), solid_svg(70000, 4, "red"));
    write_text_file(asset_file("named/a.txt"), "hello");
    std::filesystem::create_directories(asset_file("named/folder.png"));
    struct Case {
        const char* text;
        int32_t started;
    };
    const Case cases[] = {
        {nullptr, 0},
        {"", 0},
        {"Play", 0},
        {"named/a.png", 0},                    // not the game's form of an asset path
        {"/assets/named/a.txt", 0},
        {"/assets/named/missing.png", 0},
        {"/assets/named/folder.png", 0},
        {"/assets/../named/a.png", 0},         // climbs out
        {"/assets/named/short.png", 0},
        {"/assets/named/text.png", 0},
        {"/assets/named/percent.svg", 0},
        {"/assets/named/unsized.svg", 0},
        {"/assets/named/late.svg", 0},
        {"/assets/named/huge.svg", 0},
        {"/assets/named/b.PNG", 1},
        {"/assets/named/a.png", 1},
        {"/assets/named/a.png", 0},            // already held
    };
    for (const Case& c : cases) {
        const Delta d;
        gfx_prefetch_sprite(c.text);
        EXPECT_EQ(d.now().started, c.started) << (c.text != nullptr ? c.text : "(null)");
    }
    gfx_drop_prefetched_sprites();

    // The bake's file limit, and the table's bound.
    setenv("KAVRIN_GFX_MAX_SPRITE_FILE_BYTES", "16", 1);
    gfx_sprite_limits_forget();
    {
        const Delta d;
        gfx_prefetch_sprite("/assets/named/a.png");
        EXPECT_EQ(d.now().started, 0);
    }
    unsetenv("KAVRIN_GFX_MAX_SPRITE_FILE_BYTES");
    gfx_sprite_limits_forget();
    gfx_sprites_release_all();  // the table's limit is read again
    setenv("KAVRIN_GFX_MAX_SPRITES", "2", 1);
    {
        const Delta d;
        for (const char* text : {"/assets/named/a.png", "/assets/named/b.PNG", "/assets/named/c.png"}) {
            gfx_prefetch_sprite(text);
        }
        EXPECT_EQ(d.now().started, 2);
    }
}

// Prefetches never asked for are ended with the graphics: their decoders
// (here ones that would spin until their CPU limit) are killed, not waited
// for, and none is left behind.
TEST_F(SpritePrefetchTest, PrefetchesNeverAskedForLeaveNoProcessBehind) {
    setenv("KAVRIN_GFX_SPRITE_DECODER", WOLDRUN_BINARY_DIR "/woldrun_misbehaving_decoder", 1);
    gfx_sprite_limits_forget();
    const Delta d;
    for (int32_t i = 0; i < 8; ++i) {
        const std::string name = "unasked/" + std::to_string(i) + ".svg";
        write_text_file(asset_file(name), "misbehave:spin\n" + solid_svg(4, 4, "red"));
        gfx_prefetch_sprite(("/assets/" + name).c_str());
    }
    ASSERT_EQ(d.now().started, 8);
    // Give the decoders time to start.
    for (int32_t tries = 0; tries < 200 && children().empty(); ++tries) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_FALSE(children().empty());
    const auto began = std::chrono::steady_clock::now();
    gfx_sprites_release_all();
    const auto took = std::chrono::steady_clock::now() - began;
    EXPECT_EQ(d.now().dropped, 8);
    EXPECT_EQ(d.now().pending, 0);
    EXPECT_TRUE(children().empty()) << children().size() << " left";
    // A spinning decoder runs for its whole CPU limit, 3 s or more.
    EXPECT_LT(std::chrono::duration_cast<std::chrono::milliseconds>(took).count(), 2000);
}

}  // namespace
