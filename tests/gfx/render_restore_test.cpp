/*
 * Checks that sprites, fonts and cached text come back after SDL reports lost render targets or a
 * lost device, and that frames are held back until they do. The fixture starts the graphics host
 * with one sprite, one font and one text run. A test then queues SDL events or calls the restore
 * functions directly, and compares the restore state, the log lines and the pixels read back. A
 * new failure in a sprite or font ends that restore before the cached runs are laid out. The last
 * two tests run without the fixture and look at the bare state and the generation counter.
 */
#include "gfx/frame/render_restore.h"

#include <SDL3/SDL.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "gfx/text/cached_text.h"
#include "gfx/text/fonts.h"
#include "gfx/frame/frame_submit.h"
#include "gfx/gfx_init.h"
#include "gfx/device/gfx_state.h"
#include "gfx/capture/image_write.h"
#include "gfx/sprites/sprites.h"
#include "host/event_pump.h"
#include "tests/gfx/test_frame.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

// One asset root per test process (the root is fixed on first use), with
// a 16 by 16 green sprite and a font.
const std::string& asset_root() {
    // The lambda runs on the first call, so later tests reuse the same folder and files. The
    // DejaVu font must be installed at the path below: copy_file throws without it, and no fixture
    // could start.
    static const std::string root = [] {
        const std::string r = process_temp_dir("woldrun-restore");
        fs::create_directories(r + "/assets");
        std::vector<uint8_t> green(16 * 16 * 4);
        for (size_t i = 0; i < green.size(); i += 4) {
            green[i + 0] = 0;    // B
            green[i + 1] = 255;  // G
            green[i + 2] = 0;    // R
            green[i + 3] = 255;  // A
        }
        png_write_rgba((r + "/assets/dot.png").c_str(), 16, 16, green.data());
        fs::copy_file("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", r + "/assets/font.ttf");
        return r;
    }();
    return root;
}

// Log lines while it lives.
class LogCapture {
public:
    // The old output function is saved before it is replaced, so the destructor can put it back.
    // SDL keeps a pointer to `lines`, so a capture must stay where it was made while it is active.
    LogCapture() {
        SDL_GetLogOutputFunction(&previous_, &previous_data_);
        SDL_SetLogOutputFunction(
            [](void* data, int, SDL_LogPriority, const char* message) {
                static_cast<std::vector<std::string>*>(data)->push_back(message);
            },
            &lines);
    }
    ~LogCapture() { SDL_SetLogOutputFunction(previous_, previous_data_); }
    int32_t count(const std::string& prefix) const {
        int32_t n = 0;
        // rfind with position 0 can match at the very start only, which makes it a prefix test. A
        // longer prefix narrows the count: "stage=font " with its space matches no other stage
        // name that merely begins with "font".
        for (const std::string& l : lines) n += l.rfind(prefix, 0) == 0 ? 1 : 0;
        return n;
    }
    // The lines that begin with "Kavrin renderer".
    std::vector<std::string> renderer_lines() const {
        std::vector<std::string> out;
        for (const std::string& l : lines) {
            // Messages with another beginning, such as "kavrin_load_font: ...", are left out, so a
            // test can compare this list whole and in order.
            if (l.rfind("Kavrin renderer", 0) == 0) out.push_back(l);
        }
        return out;
    }

    std::vector<std::string> lines;

private:
    SDL_LogOutputFunction previous_ = nullptr;
    void* previous_data_ = nullptr;
};

struct Rgb {
    // Plain ints, so that a failed comparison prints numbers; 8-bit values would go to the stream
    // as characters.
    int r, g, b;
    bool operator==(const Rgb&) const = default;
};
std::ostream& operator<<(std::ostream& os, const Rgb& c) {
    return os << "(" << c.r << ", " << c.g << ", " << c.b << ")";
}
constexpr Rgb kGreen{0, 255, 0};
constexpr Rgb kLoadingBackground{15, 20, 28};

// A started graphics host on the dummy video driver (software renderer,
// 320 by 200), with one sprite, one font and one cached text run loaded.
class RenderRestoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Set before gfx_init and the loads, which find "/assets/..." under this root. The two
        // test switches are cleared as well, so no failure is injected unless a test asks for it.
        setenv("KAVRIN_ASSET_ROOT", asset_root().c_str(), 1);
        unsetenv("KAVRIN_ENABLE_TEST_INPUT");
        unsetenv("KAVRIN_TEST_FONT_REBUILD_FAILURES");
        testing::internal::CaptureStderr();
        const int32_t started = gfx_init(320, 200, "restore test");
        sprite_ = gfx_load_sprite("/assets/dot.png", 16, 16);
        font_ = kavrin_load_font("/assets/font.ttf", 18);
        run_ = gfx_cache_text(font_, "Restore");
        testing::internal::GetCapturedStderr();
        // The results are checked after the stderr capture has ended. An ASSERT leaves SetUp at
        // once, and inside the capture it would leave stderr redirected.
        ASSERT_EQ(started, 1);
        ASSERT_GT(sprite_, 0);
        ASSERT_GT(font_, 0);
        ASSERT_GT(run_, 0);
    }
    void TearDown() override {
        testing::internal::CaptureStderr();
        gfx_shutdown();
        testing::internal::GetCapturedStderr();
        unsetenv("KAVRIN_ENABLE_TEST_INPUT");
        unsetenv("KAVRIN_TEST_FONT_REBUILD_FAILURES");
    }

    // Queues the event and no more. It takes effect when events are pumped: the first test calls
    // pump_events itself, the others leave it to the next frame().
    static void push(SDL_EventType type) {
        SDL_Event e{};
        e.type = type;
        ASSERT_TRUE(SDL_PushEvent(&e)) << SDL_GetError();
    }

    // One frame of the game: cleared to the colour, the sprite at (10, 10)
    // and the cached run in white at (100, 100).
    void frame(float r = 1.0f, float g = 0.0f, float b = 0.0f) {
        // The defaults clear to red. Tests pass blue for a later frame, so the colour at (5, 5)
        // tells whether that frame was drawn or the older picture still stands.
        TestFrame f(GFX_FRAME_COMPLETE | GFX_FRAME_CLEAR);
        f.f32[GFX_F32_CLEAR_BASE + 0] = r;
        f.f32[GFX_F32_CLEAR_BASE + 1] = g;
        f.f32[GFX_F32_CLEAR_BASE + 2] = b;
        f.f32[GFX_F32_CLEAR_BASE + 3] = 1.0f;
        const int32_t k = f.instance();
        f.i32[gfx_instance_i32(k) + GFX_INSTANCE_HANDLE] = sprite_;
        float* const inst = &f.f32[gfx_instance_f32(k)];
        inst[GFX_INSTANCE_X] = 10;
        inst[GFX_INSTANCE_Y] = 10;
        inst[GFX_INSTANCE_W] = 16;
        inst[GFX_INSTANCE_H] = 16;
        f.run(k, 1);
        // The cached run is named by its negated handle; SetUp has made sure that run_ is above
        // zero.
        const int32_t t = f.text(font_, -run_, 0);
        float* const text = &f.f32[gfx_text_f32(t)];
        text[GFX_TEXT_X] = 100;
        text[GFX_TEXT_Y] = 100;
        text[GFX_TEXT_R] = text[GFX_TEXT_G] = text[GFX_TEXT_B] = text[GFX_TEXT_A] = 1.0f;
        gfx_submit_frame(f.i32.data(), f.f32.data(), f.u8.data());
    }

    // The window's picture, read back from the renderer.
    std::vector<Rgb> picture() {
        SDL_Renderer* const renderer = gfx_renderer();
        // A null rectangle reads the whole target. The surface belongs to the caller and is
        // destroyed below; if the read fails, the result is empty and width_ keeps its old value.
        SDL_Surface* const s = SDL_RenderReadPixels(renderer, nullptr);
        std::vector<Rgb> out;
        if (s == nullptr) return out;
        for (int32_t y = 0; y < s->h; ++y) {
            for (int32_t x = 0; x < s->w; ++x) {
                Uint8 r = 0, g = 0, b = 0, a = 0;
                SDL_ReadSurfacePixel(s, x, y, &r, &g, &b, &a);
                // Pixels are stored row by row without padding, the layout at() relies on. Alpha
                // is dropped.
                out.push_back(Rgb{r, g, b});
            }
        }
        width_ = s->w;
        SDL_DestroySurface(s);
        return out;
    }
    // Needs width_ from the picture() call that made `p`. With a width of 320, (5, 5) is index 5 *
    // 320 + 5 = 1605. An empty picture makes p.at throw.
    Rgb at(const std::vector<Rgb>& p, int32_t x, int32_t y) const { return p.at(static_cast<size_t>(y * width_ + x)); }
    // Whether the run's white text shows in its box.
    bool text_shows(const std::vector<Rgb>& p) const {
        for (int32_t y = 100; y < 125; ++y) {
            for (int32_t x = 100; x < 180; ++x) {
                // One fully white pixel in the 80 by 25 box is enough; blended glyph edges do not
                // count. The clear colour must therefore not be white.
                if (at(p, x, y) == Rgb{255, 255, 255}) return true;
            }
        }
        return false;
    }
    // The whole picture of a drawn frame: clear colour, sprite, text.
    void expect_drawn(Rgb clear) {
        const std::vector<Rgb> p = picture();
        // Leaves this helper before at() could throw on an empty picture.
        ASSERT_FALSE(p.empty());
        // The sprite covers 10 to 25 on both axes, so (5, 5) shows the clear colour and (17, 17)
        // lies well inside the sprite.
        EXPECT_EQ(at(p, 5, 5), clear);
        EXPECT_EQ(at(p, 17, 17), kGreen);
        EXPECT_TRUE(text_shows(p));
    }

    // Looked up again by handle on each call, so a check after a restore sees the current record
    // and not a pointer kept from before it.
    const SpriteRecord* record() const { return gfx_sprite_from_handle(sprite_); }
    const FontSlot* font_slot() const { return gfx_font_slot(gfx_font_from_handle(font_)); }

    int32_t sprite_ = 0;
    int32_t font_ = 0;
    int32_t run_ = 0;
    // Row length of the last picture read; set by picture() and used by at().
    int32_t width_ = 0;
};

TEST_F(RenderRestoreTest, ADeviceResetRebuildsEverySpriteFontAndTextUnderNewGenerations) {
    frame();
    expect_drawn(Rgb{255, 0, 0});
    ASSERT_NE(record(), nullptr);
    EXPECT_EQ(record()->surface_generation, 1u);
    // Kept to compare with the run laid out after the restore, which must have as many glyphs.
    const int32_t glyphs = gfx_cached_text_run(gfx_cached_text_from_handle(run_))->glyph_count;
    EXPECT_GT(glyphs, 0);

    LogCapture log;
    push(SDL_EVENT_RENDER_DEVICE_RESET);
    // Pumped without a frame, so the state between losing the resources and restoring them can be
    // examined.
    pump_events();
    // Everything is dropped at once, before any frame could draw from it.
    const GfxState* const g = gfx_state();
    EXPECT_EQ(g->restore_state, RESTORE_PENDING);
    EXPECT_EQ(g->drawing_allowed, 0);
    EXPECT_EQ(g->surface_generation, 2u);
    EXPECT_EQ(g->renderer_generation, 2u);
    EXPECT_EQ(record()->texture, nullptr);
    EXPECT_EQ(record()->dirty, 1);
    EXPECT_EQ(font_slot()->atlas, nullptr);
    // The reset has already put up the loading screen, so the red of the first frame is gone
    // before another frame is submitted.
    EXPECT_EQ(at(picture(), 5, 5), kLoadingBackground);

    frame();
    // The whole list is compared, so order counts: the loading screen comes before the
    // invalidation, and a single restored line ends it.
    EXPECT_EQ(log.renderer_lines(),
              (std::vector<std::string>{
                  "Kavrin renderer loading screen presented: backend=sdl reason=device_reset surface_generation=2 "
                  "renderer_generation=2",
                  "Kavrin renderer resources invalidated: backend=sdl reason=device_reset surface_generation=2 "
                  "renderer_generation=2",
                  "Kavrin renderer resources restored: backend=sdl surface_generation=2 renderer_generation=2 "
                  "reason=device_reset sprites=1",
              }));
    EXPECT_EQ(g->restore_state, RESTORE_READY);
    // The sprite baked under the new generations, the font atlas made
    // again, the run laid out again under its old handle.
    EXPECT_EQ(record()->surface_generation, 2u);
    EXPECT_EQ(record()->renderer_generation, 2u);
    EXPECT_NE(record()->texture, nullptr);
    EXPECT_EQ(record()->dirty, 0);
    EXPECT_NE(font_slot()->atlas, nullptr);
    EXPECT_EQ(font_slot()->rebuild_pending, 0);
    EXPECT_EQ(gfx_text_rebuild_pending(), 0);
    EXPECT_EQ(gfx_cached_text_run(gfx_cached_text_from_handle(run_))->glyph_count, glyphs);
    expect_drawn(Rgb{255, 0, 0});
}

TEST_F(RenderRestoreTest, AFailedRestoreIsRetriedEveryFrameAndNothingIsDrawnMeanwhile) {
    frame();
    const std::string file = asset_root() + "/assets/dot.png";
    const std::string moved = asset_root() + "/assets/dot.moved";
    // Copied now, since the expected log line needs the path after the record has been through the
    // reset.
    const std::string path = record()->path;
    const std::string handle = std::to_string(sprite_);
    // With the file gone the sprite cannot be loaded again, so its stage fails on each attempt
    // until the file is renamed back.
    fs::rename(file, moved);
    // One rebuild of the cached runs fails on purpose.
    setenv("KAVRIN_ENABLE_TEST_INPUT", "1", 1);
    setenv("KAVRIN_TEST_FONT_REBUILD_FAILURES", "1", 1);

    LogCapture log;
    push(SDL_EVENT_RENDER_TARGETS_RESET);
    const std::string sprite_failed = "Kavrin renderer restore failed: stage=sprite handle=" + handle + " path=" +
                                      path +
                                      " logical=16x16 raster=16x16 backend=sdl surface_generation=2 "
                                      "renderer_generation=2 reason=targets_reset failure=texture_rebuild_failed";
    // Three frames give three failure lines, one per frame: the count is 1, then 2, then 3.
    for (int32_t attempt = 1; attempt <= 3; ++attempt) {
        frame(0.0f, 0.0f, 1.0f);
        EXPECT_EQ(log.count(sprite_failed), attempt);
        EXPECT_EQ(gfx_state()->restore_state, RESTORE_FAILED);
        // The loading screen stays up: the frame was neither drawn nor presented.
        EXPECT_EQ(at(picture(), 5, 5), kLoadingBackground) << attempt;
    }
    // The runs are not laid out while a sprite is missing.
    EXPECT_EQ(log.count("Kavrin renderer restore failed: stage=cached_text"), 0);

    // The file is back: the sprite and the font bake, the runs fail once.
    fs::rename(moved, file);
    frame(0.0f, 0.0f, 1.0f);
    // Still 3: the sprite stage passed this time. The injected failure was not used up by the
    // three earlier frames, because they never reached the runs, so it strikes here.
    EXPECT_EQ(log.count(sprite_failed), 3);
    EXPECT_EQ(log.count("Kavrin renderer restore failed: stage=cached_text handle=0 path=<retained-text-runs> "
                        "logical=0x0 raster=0x0 backend=sdl surface_generation=2 renderer_generation=2 "
                        "reason=targets_reset failure=quad_rebuild_failed"),
              1);
    EXPECT_EQ(at(picture(), 5, 5), kLoadingBackground);
    EXPECT_EQ(log.count("Kavrin renderer resources restored"), 0);

    // The fifth frame after the reset finds the injected failure spent, completes the restore and
    // is itself drawn in blue.
    frame(0.0f, 0.0f, 1.0f);
    EXPECT_EQ(log.count("Kavrin renderer resources restored: backend=sdl surface_generation=2 renderer_generation=2 "
                        "reason=targets_reset sprites=1"),
              1);
    EXPECT_EQ(gfx_state()->restore_state, RESTORE_READY);
    expect_drawn(Rgb{0, 0, 255});
}

TEST_F(RenderRestoreTest, AFontThatCannotBeBakedAgainStopsTheTextStage) {
    // A drawable a hundred times the logical size asks for glyphs no atlas holds.
    DisplayMetrics* const m = &gfx_state()->metrics;
    // Saved so the normal density can be put back later; the live metrics are changed in place.
    const GfxRectF fit = m->drawable_fit;
    m->drawable_fit = GfxRectF{0.0f, 0.0f, fit.w * 100.0f, fit.h * 100.0f};
    LogCapture log;
    // Called directly rather than through an event, so each restore attempt below is one explicit
    // call with its own result.
    gfx_restore_render_reset(RESTORE_REASON_TARGETS_RESET);
    EXPECT_EQ(gfx_restore_resources(), 0);
    // Read after the failed bake, because the raster size in the message follows from the enlarged
    // drawable and not from the logical 18.
    const int32_t raster = font_slot()->raster_size;
    const std::string font_failed = "Kavrin renderer restore failed: stage=font handle=" + std::to_string(font_) +
                                    " path=<retained-font-bytes> logical=18x18 raster=" + std::to_string(raster) +
                                    "x" + std::to_string(raster) +
                                    " backend=sdl surface_generation=2 renderer_generation=2 reason=targets_reset "
                                    "failure=atlas_rebuild_failed";
    EXPECT_EQ(log.count(font_failed), 1);
    EXPECT_EQ(log.count("Kavrin renderer restore failed: stage=cached_text"), 0);
    EXPECT_EQ(gfx_state()->restore_state, RESTORE_FAILED);

    m->drawable_fit = fit;
    // At the normal density the font bakes again, so the same restore now succeeds and adds no
    // second font failure.
    EXPECT_EQ(gfx_restore_resources(), 1);
    EXPECT_EQ(log.count(font_failed), 1);
    EXPECT_EQ(log.count("Kavrin renderer resources restored: "), 1);
}

TEST_F(RenderRestoreTest, AFontKnownNotToBakeHoldsBackNoLaterRestore) {
    DisplayMetrics* const m = &gfx_state()->metrics;
    const GfxRectF fit = m->drawable_fit;
    m->drawable_fit = GfxRectF{0.0f, 0.0f, fit.w * 100.0f, fit.h * 100.0f};
    LogCapture log;
    gfx_restore_render_reset(RESTORE_REASON_TARGETS_RESET);
    EXPECT_EQ(gfx_restore_resources(), 0);
    EXPECT_EQ(log.count("Kavrin renderer restore failed: stage=font "), 1);
    // Counts actual bake attempts, apart from the restore's own failure line; staying at 1 below
    // shows that no second bake was tried.
    EXPECT_EQ(log.count("kavrin_load_font: BakeFontBitmap failed "), 1);

    // The next frame's restore does not bake that font again: it could only
    // fail the same way, and waiting for it would draw nothing at all. The
    // sprite is back and the frame is drawn without the font's text.
    EXPECT_EQ(gfx_restore_resources(), 1);
    EXPECT_EQ(log.count("Kavrin renderer restore failed: stage=font "), 1);
    EXPECT_EQ(log.count("kavrin_load_font: BakeFontBitmap failed "), 1);
    EXPECT_EQ(log.count("Kavrin renderer resources restored: "), 1);
    EXPECT_EQ(gfx_state()->restore_state, RESTORE_READY);
    EXPECT_NE(record()->texture, nullptr);
    EXPECT_EQ(font_slot()->atlas, nullptr);
    EXPECT_EQ(gfx_prepare_font(font_), 0);

    // At a density it bakes at, its first use bakes it and lays its run out.
    m->drawable_fit = fit;
    EXPECT_EQ(gfx_prepare_font(font_), 1);
    EXPECT_NE(font_slot()->atlas, nullptr);
    frame();
    expect_drawn(Rgb{255, 0, 0});
}

TEST_F(RenderRestoreTest, BackgroundAndForegroundWithNothingLostRebuildNothing) {
    frame();
    // Compared by address at the end; the same pointer shows that the sprite's texture was kept
    // and not made again.
    const SDL_Texture* const texture = record()->texture;
    LogCapture log;
    push(SDL_EVENT_WILL_ENTER_BACKGROUND);
    frame(0.0f, 0.0f, 1.0f);
    EXPECT_EQ(gfx_state()->restore_state, RESTORE_BACKGROUND);
    EXPECT_EQ(gfx_state()->restore_reason, RESTORE_REASON_BACKGROUND);
    EXPECT_EQ(at(picture(), 5, 5), (Rgb{255, 0, 0}));  // not drawn in the background

    push(SDL_EVENT_DID_ENTER_FOREGROUND);
    frame(0.0f, 0.0f, 1.0f);
    EXPECT_EQ(gfx_state()->restore_state, RESTORE_READY);
    EXPECT_EQ(gfx_state()->restore_reason, RESTORE_REASON_FOREGROUND);
    expect_drawn(Rgb{0, 0, 255});
    // No loading screen, invalidation or restore was logged, and the generation is still 1.
    EXPECT_EQ(log.renderer_lines(), std::vector<std::string>{});
    EXPECT_EQ(record()->texture, texture);
    EXPECT_EQ(gfx_state()->surface_generation, 1u);
}

TEST_F(RenderRestoreTest, AResetInTheBackgroundIsRestoredBeforeTheForeground) {
    frame();
    LogCapture log;
    push(SDL_EVENT_WILL_ENTER_BACKGROUND);
    // Both events wait in the queue for the same frame. The reset takes the state out of the
    // background, so this frame restores and draws without a foreground event.
    push(SDL_EVENT_RENDER_TARGETS_RESET);
    frame(0.0f, 0.0f, 1.0f);
    EXPECT_EQ(log.count("Kavrin renderer resources restored: backend=sdl surface_generation=2 renderer_generation=2 "
                        "reason=targets_reset sprites=1"),
              1);
    expect_drawn(Rgb{0, 0, 255});

    // The foreground changes nothing once the state left the background.
    push(SDL_EVENT_DID_ENTER_FOREGROUND);
    frame();
    EXPECT_EQ(gfx_state()->restore_state, RESTORE_READY);
    // The reason is still the reset's; a foreground event that had taken effect would have left
    // RESTORE_REASON_FOREGROUND, as in the test before.
    EXPECT_EQ(gfx_state()->restore_reason, RESTORE_REASON_TARGETS_RESET);
    EXPECT_EQ(log.count("Kavrin renderer resources restored"), 1);
}

TEST(RenderRestoreStateTest, BeforeStartUpEventsAreNotRecorded) {
    *gfx_state() = GfxState{};
    gfx_state()->drawing_allowed = 1;
    gfx_restore_enter_background();
    EXPECT_EQ(gfx_state()->restore_state, RESTORE_NOT_INITIALIZED);
    EXPECT_EQ(gfx_state()->drawing_allowed, 0);
    gfx_restore_leave_background();
    EXPECT_EQ(gfx_state()->restore_state, RESTORE_NOT_INITIALIZED);

    LogCapture log;
    gfx_restore_render_reset(RESTORE_REASON_DEVICE_RESET);
    // One line and no loading screen. Both generations stay 0, where a reset on a started host
    // moves them from 1 to 2.
    EXPECT_EQ(log.lines, (std::vector<std::string>{"Kavrin renderer resources invalidated: backend=sdl "
                                                   "reason=device_reset surface_generation=0 renderer_generation=0"}));
    EXPECT_EQ(gfx_state()->restore_state, RESTORE_NOT_INITIALIZED);
    EXPECT_EQ(gfx_restore_resources(), 0);
}

TEST(RenderRestoreStateTest, GenerationsSkipZeroWhenTheyWrap) {
    EXPECT_EQ(gfx_next_render_generation(1), 2u);
    EXPECT_EQ(gfx_next_render_generation(UINT32_MAX - 1), UINT32_MAX);
    // UINT32_MAX + 1 would wrap to 0, the value a state has before start-up, so the counter goes
    // on at 1.
    EXPECT_EQ(gfx_next_render_generation(UINT32_MAX), 1u);
}

}  // namespace
