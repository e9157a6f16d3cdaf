#include "gfx/sprites/asset_watch.h"

#include <gtest/gtest.h>
#include <utime.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "gfx/sprites/sprite_bake.h"
#include "tests/gfx/sprite_test_support.h"
#include "tests/gfx/test_frame.h"

namespace {

class AssetWatchTest : public SpriteRendererTest {
protected:
    void TearDown() override {
        gfx_asset_watch_stop();
        SpriteRendererTest::TearDown();
    }

    // Writes the picture beside the file and renames it over, as an editor
    // saving a file does, with a modification time t seconds from now.
    static void replace_png(const std::string& file, Rgba c, int64_t t) {
        const std::string temp = file + ".new";
        write_solid_png(temp, 4, 4, c);
        const int64_t now = static_cast<int64_t>(time(nullptr));
        const utimbuf times{static_cast<time_t>(now + t), static_cast<time_t>(now + t)};
        ASSERT_EQ(utime(temp.c_str(), &times), 0);
        std::filesystem::rename(temp, file);
    }

    // Frames (polls, 10 ms apart) until the record's bake time moves; 0 when
    // it has not within `frames`.
    static int32_t frames_until_rebaked(const SpriteRecord* r, int64_t before, int32_t frames = 200) {
        for (int32_t frame = 1; frame <= frames; ++frame) {
            gfx_watch();
            if (r->source_time != before) return frame;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return 0;
    }

    Rgba drawn(int32_t handle) {
        TestFrame f;
        const int32_t k = f.instance();
        f.i32[gfx_instance_i32(k) + GFX_INSTANCE_HANDLE] = handle;
        f.run(k, 1);
        clear_black();
        gfx_draw_batch(f.i32.data(), f.f32.data(), 0, 1, 0, 1);
        return at(5, 5);
    }
};

// A sprite file replaced under the root, in a folder that existed at the
// start and in one made afterwards, is baked again under the same handle
// within a few frames; an older copy changes nothing; the stop joins.
TEST_F(AssetWatchTest, ReplacedFilesAreBakedAgainUnderTheirHandles) {
    const Rgba red{255, 0, 0, 255};
    const Rgba blue{0, 0, 255, 255};
    const Rgba green{0, 255, 0, 255};
    const std::string file = asset_file("watch/dog.png");
    write_solid_png(file, 4, 4, red);
    const int32_t h = gfx_load_sprite("/assets/watch/dog.png", 10, 10);
    ASSERT_GT(h, 0);
    const SpriteRecord* const r = gfx_sprite_from_handle(h);
    EXPECT_EQ(drawn(h), red);

    ASSERT_EQ(gfx_asset_watch_start(), 1);
    EXPECT_EQ(gfx_asset_watch_running(), 1);
    gfx_watch();  // nothing changed: nothing baked
    replace_png(file, blue, 100);
    int64_t before = r->source_time;
    EXPECT_GT(frames_until_rebaked(r, before), 0);
    EXPECT_EQ(gfx_sprite_from_handle(h), r);
    EXPECT_EQ(drawn(h), blue);

    // Older than the bake: left alone.
    replace_png(file, green, -100);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    before = r->source_time;
    EXPECT_EQ(frames_until_rebaked(r, before, 30), 0);
    EXPECT_EQ(drawn(h), blue);

    // A folder made while watching is watched too.
    const std::string later = asset_file("watch/later/sheep.png");
    std::filesystem::create_directories(std::filesystem::path(later).parent_path());
    write_solid_png(later, 4, 4, red);
    const int32_t s = gfx_load_sprite("/assets/watch/later/sheep.png", 10, 10);
    ASSERT_GT(s, 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    gfx_watch();
    const SpriteRecord* const rs = gfx_sprite_from_handle(s);
    replace_png(later, green, 200);
    EXPECT_GT(frames_until_rebaked(rs, rs->source_time), 0);
    EXPECT_EQ(drawn(s), green);

    gfx_asset_watch_stop();
    EXPECT_EQ(gfx_asset_watch_running(), 0);
    EXPECT_EQ(gfx_asset_watch_joined(), 1);
    // Without the thread nothing is noticed any more (once a change noticed
    // before the stop has been taken back).
    gfx_watch();
    replace_png(file, red, 300);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(frames_until_rebaked(r, r->source_time, 30), 0);
}

// A reload that fails keeps the image drawn before it: a file that is no
// picture, and files that the checks before the decoders refuse, which
// guard a bake again as they guard the first one.
TEST_F(AssetWatchTest, AFailedReloadKeepsTheOldImage) {
    const std::string file = asset_file("watch-fail/a.png");
    write_solid_png(file, 4, 4, Rgba{255, 0, 0, 255});
    const int32_t h = gfx_load_sprite("/assets/watch-fail/a.png", 10, 10);
    ASSERT_GT(h, 0);
    ASSERT_EQ(gfx_asset_watch_start(), 1);
    struct Case {
        const char* what;
        const char* svg;        // the new file's text; null for the PNG below
        const char* refusal;    // the line that says why, from "status="; null when none
    };
    const Case cases[] = {
        {"no picture", "no longer a picture", "status=unsupported-content path=%s content=unknown"},
        {"an embedded picture",
         "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"4\" height=\"4\">"
         "<image width=\"4\" height=\"4\" href=\"data:image/png;base64,AAAA\"/></svg>",
         "status=unsupported-svg path=%s reason=element"},
        {"rows past the header", nullptr, "status=unsupported-content path=%s content=png-rows-past-header"},
    };
    int64_t t = 100;
    for (const Case& c : cases) {
        const std::string temp = file + ".new";
        if (c.svg != nullptr) {
            write_text_file(temp, c.svg);
        } else {
            const std::string command = "python3 '" + std::string(WOLDRUN_SOURCE_DIR) +
                                        "/tests/support/make_hostile_sprite.py' rows-256m '" + temp + "'";
            ASSERT_EQ(std::system(command.c_str()), 0);
        }
        const int64_t now = static_cast<int64_t>(time(nullptr));
        const utimbuf times{static_cast<time_t>(now + t), static_cast<time_t>(now + t)};
        t += 100;
        ASSERT_EQ(utime(temp.c_str(), &times), 0);
        LogCapture log;
        std::filesystem::rename(temp, file);
        const std::string line = "gfx_watch: reload failed for " + file;
        // The watch thread may be slow to wake on a busy machine: polls
        // until the line, for up to 20 s.
        for (int32_t i = 0; i < 2000 && log.count_starting(line) == 0; ++i) {
            gfx_watch();
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        EXPECT_GE(log.count_starting(line), 1) << c.what;
        char refusal[512];
        snprintf(refusal, sizeof refusal, c.refusal, file.c_str());
        EXPECT_GE(log.count_starting(std::string("Kavrin resource preparation: kind=sprite event=refused ") + refusal),
                  1)
            << c.what;
        EXPECT_EQ(drawn(h), (Rgba{255, 0, 0, 255})) << c.what;
    }
}

// A file the reload refuses stays newer than the last good bake; it is read
// again only once it changes, not at each change elsewhere under the root
// that wakes the watch: one refusal per change, the old image drawn
// meanwhile. Fixed, it is baked and drawn.
TEST_F(AssetWatchTest, ARefusedFileIsTriedOncePerChange) {
    const Rgba red{255, 0, 0, 255};
    const Rgba blue{0, 0, 255, 255};
    const std::string file = asset_file("watch-refused/a.png");
    const std::string other = asset_file("watch-refused/b.png");
    write_solid_png(file, 4, 4, red);
    write_solid_png(other, 4, 4, red);
    const int32_t h = gfx_load_sprite("/assets/watch-refused/a.png", 10, 10);
    const int32_t o = gfx_load_sprite("/assets/watch-refused/b.png", 10, 10);
    ASSERT_GT(h, 0);
    ASSERT_GT(o, 0);
    const SpriteRecord* const r = gfx_sprite_from_handle(h);
    const SpriteRecord* const ro = gfx_sprite_from_handle(o);
    ASSERT_EQ(gfx_asset_watch_start(), 1);
    LogCapture log;
    const std::string refused =
        "Kavrin resource preparation: kind=sprite event=refused status=unsupported-content path=" + file + " ";
    const std::string failed = "gfx_watch: reload failed for " + file;
    int64_t t = 100;
    const auto replace_text = [&](const std::string& text) {
        const std::string temp = file + ".new";
        write_text_file(temp, text);
        const int64_t now = static_cast<int64_t>(time(nullptr));
        const utimbuf times{static_cast<time_t>(now + t), static_cast<time_t>(now + t)};
        t += 100;
        ASSERT_EQ(utime(temp.c_str(), &times), 0);
        std::filesystem::rename(temp, file);
    };
    // Polls (for up to 20 s: the thread may be slow to wake on a busy
    // machine) until the refusals number n.
    const auto until_refusals = [&](int32_t n) {
        for (int32_t i = 0; i < 2000 && log.count_starting(refused) < n; ++i) {
            gfx_watch();
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    };
    // Changes of the other file, each seen by a walk of the table once the
    // watch has baked it again.
    const auto elsewhere = [&](int32_t changes) {
        for (int32_t i = 0; i < changes; ++i) {
            const int64_t before = ro->source_time;
            replace_png(other, i % 2 == 0 ? blue : red, t);
            t += 100;
            ASSERT_GT(frames_until_rebaked(ro, before, 2000), 0) << i;
        }
    };

    replace_text("no longer a picture");
    until_refusals(1);
    elsewhere(20);
    EXPECT_EQ(log.count_starting(refused), 1);
    EXPECT_EQ(drawn(h), red);

    // Changed again, and still refused: one more try.
    replace_text("still no picture, and longer");
    until_refusals(2);
    elsewhere(5);
    EXPECT_EQ(log.count_starting(refused), 2);
    EXPECT_EQ(log.count_starting(failed), 2);

    const int64_t before = r->source_time;
    replace_png(file, blue, t);
    EXPECT_GT(frames_until_rebaked(r, before, 2000), 0);
    EXPECT_EQ(r->rebake.failed, 0);
    EXPECT_EQ(drawn(h), blue);
    EXPECT_EQ(log.count_starting(refused), 2);
}

// A changed file is decoded while the game goes on drawing the old image:
// polls return at once while its decoder works, here one that spins until
// its CPU limit ends it; the refusal comes once it has, with the old image
// kept.
TEST_F(AssetWatchTest, TheOldImageIsDrawnWhileTheChangedFileDecodes) {
    setenv("KAVRIN_GFX_SPRITE_DECODER", WOLDRUN_BINARY_DIR "/woldrun_misbehaving_decoder", 1);
    gfx_sprite_limits_forget();
    const Rgba red{255, 0, 0, 255};
    const std::string file = asset_file("watch-slow/a.png");
    write_solid_png(file, 4, 4, red);
    const int32_t h = gfx_load_sprite("/assets/watch-slow/a.png", 10, 10);
    ASSERT_GT(h, 0);
    ASSERT_EQ(gfx_asset_watch_start(), 1);
    LogCapture log;
    const std::string temp = file + ".new";
    write_text_file(temp, "misbehave:spin\n");
    const int64_t now = static_cast<int64_t>(time(nullptr));
    const utimbuf times{static_cast<time_t>(now + 100), static_cast<time_t>(now + 100)};
    ASSERT_EQ(utime(temp.c_str(), &times), 0);
    std::filesystem::rename(temp, file);
    const std::string failed = "gfx_watch: reload failed for " + file;
    int32_t polls = 0;
    int64_t longest_ms = 0;
    // For up to 60 s: the CPU limit is a few seconds, and a loaded machine
    // stretches it on the wall clock.
    for (int32_t i = 0; i < 6000 && log.count_starting(failed) == 0; ++i) {
        const auto before = std::chrono::steady_clock::now();
        gfx_watch();
        const auto took = std::chrono::steady_clock::now() - before;
        const int64_t ms = std::chrono::duration_cast<std::chrono::milliseconds>(took).count();
        if (log.count_starting(failed) == 0) {
            longest_ms = ms > longest_ms ? ms : longest_ms;
            polls += 1;
            EXPECT_EQ(drawn(h), red);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    unsetenv("KAVRIN_GFX_SPRITE_DECODER");
    gfx_sprite_limits_forget();
    EXPECT_EQ(log.count_starting(failed), 1);
    EXPECT_EQ(log.count_starting("Kavrin resource preparation: kind=sprite event=refused status=decoder-refused path=" +
                                 file + " reason=decoder-time "),
              1);
    // The decoder spent seconds; the polls meanwhile each took a moment.
    EXPECT_GT(polls, 10);
    EXPECT_LT(longest_ms, 1000);
    EXPECT_EQ(drawn(h), red);
}

}  // namespace
