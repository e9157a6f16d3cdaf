/*
 * Submits hand-built frames to the drawer and checks the pixels, header words and global state
 * they leave behind. The fixture puts a software renderer into the shared GfxState, tests fill a
 * TestFrame and pass its three arrays to gfx_submit_frame, and the result is read straight from
 * the surface in memory. A few tests call the clip, colour and rectangle functions directly, to
 * compare exact values or to set the drawer against plain SDL fills. Because the state is global,
 * a test that swaps the renderer or sets host input flags has to put them back itself.
 */
#include "gfx/drawing/frame_draw.h"

#include <SDL3/SDL_render.h>
#include <SDL3/SDL_surface.h>
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <utility>

#include "gfx/frame/frame_submit.h"
#include "gfx/device/gfx_state.h"
#include "host/event_pump.h"
#include "tests/gfx/test_frame.h"

namespace {

// Built from IEEE 754 bit patterns: a quiet NaN here and positive infinity below.
const float kNaN = std::bit_cast<float>(0x7FC00000u);
const float kInf = std::bit_cast<float>(0x7F800000u);

struct Pixel {
    uint8_t r, g, b, a;
    // Compares alpha as well as colour, so a pixel of the right colour with the wrong alpha fails.
    bool operator==(const Pixel&) const = default;
};

// The casts to int matter: a uint8_t sent to a stream prints as a character, which would make
// failure messages unreadable.
std::ostream& operator<<(std::ostream& os, const Pixel& p) {
    return os << "(" << int(p.r) << ", " << int(p.g) << ", " << int(p.b) << ", " << int(p.a) << ")";
}

constexpr Pixel kBlack{0, 0, 0, 255};
constexpr Pixel kRed{255, 0, 0, 255};
constexpr Pixel kGreen{0, 255, 0, 255};
constexpr Pixel kBlue{0, 0, 255, 255};

// The drawer on SDL's software renderer over a 64 by 48 surface, logical
// size equal to the surface, so logical units are pixels.
class FrameDrawTest : public ::testing::Test {
protected:
    static constexpr int32_t kW = 64;
    static constexpr int32_t kH = 48;

    // The global state is wiped before anything is set, so values from an earlier test cannot leak
    // in. The logical size goes into both presentation and metrics; a test that changes the scale
    // must change both, as the shrunk-picture test does.
    void SetUp() override {
        *gfx_state() = GfxState{};
        gfx_frame_state_reset();
        surface_ = SDL_CreateSurface(kW, kH, SDL_PIXELFORMAT_ARGB8888);
        ASSERT_NE(surface_, nullptr);
        GfxState* const g = gfx_state();
        g->renderer = SDL_CreateSoftwareRenderer(surface_);
        ASSERT_NE(g->renderer, nullptr);
        g->presentation.logical_width = kW;
        g->presentation.logical_height = kH;
        g->metrics.logical_width = kW;
        g->metrics.logical_height = kH;
        // Without the ready state a submitted frame is not drawn, as the "restore pending" case
        // further down shows.
        g->restore_state = RESTORE_READY;
        g->surface_generation = 1;
        g->renderer_generation = 1;
    }
    // The renderer goes before the surface it draws into, and both go before the state is wiped,
    // since the state holds the pointer to the renderer.
    void TearDown() override {
        SDL_DestroyRenderer(gfx_state()->renderer);
        SDL_DestroySurface(surface_);
        *gfx_state() = GfxState{};
        gfx_frame_state_reset();
    }

    // The arrays are passed as mutable data because the drawer writes metrics back into the
    // integer words; a test can read them from the same TestFrame afterwards.
    static void submit(TestFrame& f) { gfx_submit_frame(f.i32.data(), f.f32.data(), f.u8.data()); }

    // A frame that first clears to opaque black.
    static TestFrame cleared(int32_t flags = GFX_FRAME_COMPLETE) {
        TestFrame f(flags | GFX_FRAME_CLEAR);
        // The first four floats are the clear colour in r, g, b, a order, so this one sets alpha.
        f.f32[3] = 1.0f;
        return f;
    }

    // SDL queues render commands, so the flush has to come before the read; without it the surface
    // could still show the picture from before the last draws.
    Pixel at(int32_t x, int32_t y) {
        SDL_FlushRenderer(gfx_state()->renderer);
        Pixel p{};
        SDL_ReadSurfacePixel(surface_, x, y, &p.r, &p.g, &p.b, &p.a);
        return p;
    }

    SDL_Surface* surface_ = nullptr;
};

TEST_F(FrameDrawTest, ClearWritesTheColourUnblended) {
    TestFrame f(GFX_FRAME_CLEAR | GFX_FRAME_COMPLETE);
    const float clear[4] = {1.0f, 0.0f, 0.0f, 0.5f};
    for (int32_t i = 0; i < 4; ++i) f.f32[i] = clear[i];
    submit(f);
    // 0.5 * 255 is 127.5, which truncates to 127. Red stays at 255 because a clear replaces the
    // pixel; a blend over the old contents would have scaled it by the alpha.
    EXPECT_EQ(at(0, 0), (Pixel{255, 0, 0, 127}));
    EXPECT_EQ(at(kW - 1, kH - 1), (Pixel{255, 0, 0, 127}));
    EXPECT_EQ(gfx_state()->presented_frames, 1u);
}

TEST_F(FrameDrawTest, CommandsDrawInOrderListOrder) {
    TestFrame f = cleared();
    f.line(0, 5, 63, 5, 1, 0, 0, 1);        // red line along row 5
    f.rect(0, 0, 32, 10, 0, 1, 0, 1);       // green over its left half
    f.line(0, 7, 63, 7, 0, 0, 1, 1);        // blue line drawn over the green
    f.rect(40, 20, 0, 10, 1, 1, 1, 1);      // w = 0 draws nothing
    submit(f);
    EXPECT_EQ(at(10, 5), kGreen);
    EXPECT_EQ(at(50, 5), kRed);
    EXPECT_EQ(at(10, 7), kBlue);
    EXPECT_EQ(at(10, 8), kGreen);
    EXPECT_EQ(at(40, 25), kBlack);
}

TEST_F(FrameDrawTest, WithoutAnOrderListLinesComeBeforeRectangles) {
    TestFrame f = cleared();
    // The trailing false keeps a command out of the order list, so the drawer has to fall back on
    // its fixed order of lines, then rectangles.
    f.line(0, 5, 63, 5, 1, 0, 0, 1, false);
    f.line(0, 30, 63, 30, 1, 0, 0, 1, false);
    f.line(0, 40, 63, 40, 1, 0, 0, 1, false);
    f.rect(0, 0, 20, 20, 0, 1, 0, 1, false);  // over the first line
    f.rect(50, 28, 10, 4, 0, 0, 1, 1, false);
    submit(f);
    EXPECT_EQ(at(10, 5), kGreen);
    EXPECT_EQ(at(30, 5), kRed);
    EXPECT_EQ(at(55, 30), kBlue);
    EXPECT_EQ(at(30, 30), kRed);
    EXPECT_EQ(at(30, 40), kRed);
}

TEST_F(FrameDrawTest, ClipsNestAndPop) {
    TestFrame f = cleared();
    const int32_t outer = f.clip(-10, -10, 30, 30);  // clamps to (0, 0, 20, 20)
    const int32_t inner = f.clip(10, 10, 100, 100);  // within it: (10, 10, 10, 10)
    f.push(outer);
    f.push(inner);
    f.rect(0, 0, 64, 48, 1, 0, 0, 1);
    f.pop();
    f.rect(0, 0, 64, 48, 0, 1, 0, 0.0f);  // invisible, blended
    f.line(0, 2, 63, 2, 0, 0, 1, 1);
    f.pop();
    f.rect(30, 30, 4, 4, 0, 1, 0, 1);     // unclipped again
    submit(f);
    EXPECT_EQ(at(15, 15), kRed);
    EXPECT_EQ(at(5, 15), kBlack);
    EXPECT_EQ(at(25, 15), kBlack);
    EXPECT_EQ(at(5, 2), kBlue);
    // The outer clip covers columns 0 to 19, so the blue line along row 2 reaches column 5 but not
    // column 25. This also shows that the first pop went back to the outer clip and did not remove
    // clipping altogether.
    EXPECT_EQ(at(25, 2), kBlack);
    EXPECT_EQ(at(31, 31), kGreen);
    EXPECT_EQ(gfx_clip_depth(), 0);
}

TEST_F(FrameDrawTest, ClipRectanglesIntersectAndRoundOutwards) {
    // An unnested clip is cut to the logical size, so the third case depends on these numbers:
    // from 1590 only 10 units remain to 1600, and from 700 only 20 remain to 720.
    gfx_state()->metrics.logical_width = 1600;
    gfx_state()->metrics.logical_height = 720;
    struct Case {
        GfxClipRect rect;
        bool nested;
        GfxClipRect expected;
    };
    const GfxClipRect outer{0, 0, 40, 40};
    // A rectangle wholly outside its parent keeps its origin and gets a size of zero, as with 50,
    // 50 inside 40 by 40. A NaN or infinite input gives all zeros. In the last case the inputs are
    // finite but x + w overflows a float, and the result must still be empty.
    const Case cases[] = {
        {{-10, -10, 50, 50}, false, {0, 0, 40, 40}},
        {{30, 30, 100, 100}, true, {30, 30, 10, 10}},
        {{1590, 700, 100, 100}, false, {1590, 700, 10, 20}},
        {{50, 50, 10, 10}, true, {50, 50, 0, 0}},
        {{kNaN, 0, 10, 10}, false, {0, 0, 0, 0}},
        {{0, 0, kInf, 10}, false, {0, 0, 0, 0}},
        {{3e38f, 3e38f, 3e38f, 3e38f}, false, {3e38f, 3e38f, 0, 0}},
    };
    for (const Case& c : cases) {
        const GfxClipRect r = gfx_intersect_clip(c.rect, c.nested ? &outer : nullptr);
        // The origin is compared by bits, so a negative zero from clamping -10 would fail where a
        // plain float comparison would let it pass.
        EXPECT_EQ(std::bit_cast<uint32_t>(r.x), std::bit_cast<uint32_t>(c.expected.x)) << c.rect.x;
        EXPECT_EQ(std::bit_cast<uint32_t>(r.y), std::bit_cast<uint32_t>(c.expected.y)) << c.rect.x;
        EXPECT_EQ(r.w, c.expected.w) << c.rect.x;
        EXPECT_EQ(r.h, c.expected.h) << c.rect.x;
    }
    // Huge but finite values are clamped, never overflow the integer clip.
    struct SetCase {
        GfxClipRect rect;
        SDL_Rect expected;
    };
    // The origin rounds down and the far edge rounds up: 0.5 + 10.2 is 10.7, so the clip runs from
    // 0 to 11. A negative width gives an empty clip at the origin, and coordinates of 3e9, beyond
    // int32_t, stop at 1 << 30 in either direction.
    const SetCase sets[] = {
        {{0.5f, 0.5f, 10.2f, 10.2f}, {0, 0, 11, 11}},
        {{-1.5f, 2.0f, -3.0f, 4.0f}, {0, 0, 0, 0}},
        {{3e9f, -3e9f, 3e9f, 1.0f}, {1 << 30, -(1 << 30), 1 << 30, 1}},
        {{kNaN, 0, 5, 5}, {0, 0, 0, 0}},
    };
    for (const SetCase& c : sets) {
        gfx_set_clip_rect(c.rect);
        SDL_Rect got{};
        SDL_GetRenderClipRect(gfx_state()->renderer, &got);
        EXPECT_EQ(got.x, c.expected.x);
        EXPECT_EQ(got.y, c.expected.y);
        EXPECT_EQ(got.w, c.expected.w);
        EXPECT_EQ(got.h, c.expected.h);
    }
}

TEST_F(FrameDrawTest, ValuesThatCannotBeConvertedAreSkippedAndFarOnesCut) {
    TestFrame f = cleared();
    // One bad value in each of five commands: a colour, an endpoint, an alpha, an origin and a
    // height. The good green line after them shows that a skipped command does not end the frame.
    f.line(0, 1, 63, 1, kNaN, 0, 0, 1);
    f.line(0, 2, kInf, 2, 1, 0, 0, 1);
    f.rect(0, 10, 10, 10, 1, 0, 0, kInf);
    f.rect(kNaN, 10, 10, 10, 1, 0, 0, 1);
    f.rect(20, 10, 10, kNaN, 1, 0, 0, 1);
    f.line(0, 3, 63, 3, 0, 1, 0, 1);
    // Far beyond the target, but crossing it: what is on screen is drawn.
    f.line(-3e9f, 40.0f, 3e9f, 40.0f, 0, 0, 1, 1);
    f.line(50.0f, -1e30f, 50.0f, 1e30f, 0, 0, 1, 1);
    // Spans -1e20 to about 1e20 across but only rows 44 and 45 down, so row 46 must stay black.
    f.rect(-1e20f, 44.0f, 2e20f, 2.0f, 1, 0, 0, 1);
    f.line(-3e9f, -3e9f, -2e9f, 3e9f, 1, 1, 1, 1);  // never reaches it
    // Validation accepts these values, so it is the drawing step that has to skip or cut them.
    ASSERT_EQ(gfx_validate_frame(f.i32.data(), f.f32.data()), 0);
    submit(f);
    EXPECT_EQ(at(0, 40), kBlue);
    EXPECT_EQ(at(63, 40), kBlue);
    EXPECT_EQ(at(50, 0), kBlue);
    EXPECT_EQ(at(50, 47), kBlue);
    EXPECT_EQ(at(0, 44), kRed);
    EXPECT_EQ(at(63, 45), kRed);
    EXPECT_EQ(at(0, 46), kBlack);
    EXPECT_EQ(at(5, 1), kBlack);
    EXPECT_EQ(at(5, 2), kBlack);
    EXPECT_EQ(at(5, 15), kBlack);
    EXPECT_EQ(at(25, 15), kBlack);
    EXPECT_EQ(at(5, 3), kGreen);
}

TEST_F(FrameDrawTest, ColourBytesTruncateAndKeepTheLowBits) {
    struct Case {
        float c;
        bool ok;
        uint8_t byte;
    };
    // The value times 255 is truncated towards zero and its low eight bits are kept. 1.5 gives
    // 382.5, then 382, and 382 - 256 is 126; -0.5 gives -127.5, then -127, which wraps to 129.
    // Values that are not finite report failure and give 0.
    const Case cases[] = {
        {1.0f, true, 255},  {0.5f, true, 127},   {0.0f, true, 0},      {1.5f, true, 126},
        {-0.5f, true, 129}, {-0.001f, true, 0},  {kNaN, false, 0},     {kInf, false, 0},
        {1e30f, true, 0},   // 255e30 is a multiple of 256 in float
    };
    for (const Case& c : cases) {
        // Starts as the opposite of the expected result, so the check fails if the function leaves
        // the flag unwritten.
        bool ok = !c.ok;
        EXPECT_EQ(gfx_colour_byte(c.c, &ok), c.byte) << c.c;
        EXPECT_EQ(ok, c.ok) << c.c;
    }
}

TEST_F(FrameDrawTest, EveryPathWritesBackOrNotAndClearsThePumpLatch) {
    // Drawing and writing back are separate outcomes: a frame that arrives while a restore is
    // pending gets its metrics but is neither drawn nor counted. A version 7 frame is drawn even
    // without the complete flag, while a version 8 frame without it is dropped.
    struct Case {
        const char* what;
        int32_t version, flags;
        bool corrupt;
        bool restore_ready;
        bool written_back;
        uint64_t presented;
        bool drawn;
    };
    const Case cases[] = {
        {"complete", 8, GFX_FRAME_COMPLETE, false, true, true, 1, true},
        {"discarded by the writer", 8, 0, false, true, false, 0, false},
        {"rejected", 8, GFX_FRAME_COMPLETE, true, true, false, 0, false},
        {"previous version, incomplete", 7, 0, false, true, true, 0, true},
        {"restore pending", 8, GFX_FRAME_COMPLETE, false, false, true, 0, false},
    };
    for (const Case& c : cases) {
        GfxState* const g = gfx_state();
        // The cases share one fixture, so the counter and the picture are reset for each of them;
        // otherwise a red square from one case would make the next look drawn.
        g->presented_frames = 0;
        g->metrics.native_width = 640;
        g->metrics.safe_area = GfxRectF{1.5f, 2.5f, 60.2f, 40.0f};
        g->display_generation = 9;
        g->density_generation = 4;
        g->restore_state = c.restore_ready ? RESTORE_READY : RESTORE_PENDING;
        // The picture left by an earlier frame.
        SDL_SetRenderDrawColor(g->renderer, 0, 0, 0, 255);
        SDL_RenderClear(g->renderer);

        TestFrame f(c.flags, c.version);
        f.rect(0, 0, 8, 8, 1, 0, 0, 1);
        // A negative line count makes the frame invalid, which leads to the rejected path.
        if (c.corrupt) f.word(GFX_HDR_LINE_COUNT) = -1;
        // Set before each submit so that the zero checked afterwards must come from the submit
        // itself, including on the paths that draw nothing.
        host_input_state()->pump_latch = 1;
        submit(f);
        EXPECT_EQ(host_input_state()->pump_latch, 0) << c.what;
        EXPECT_EQ(g->presented_frames, c.presented) << c.what;
        EXPECT_EQ(at(4, 4), c.drawn ? kRed : kBlack) << c.what;
        // Header words 10 to 21. The safe area is turned into integers with its origin rounded
        // down and its size rounded up on its own: 1.5 and 2.5 become 1 and 2, 60.2 becomes 61,
        // and 40 stays 40.
        const int32_t expected[12] = {64, 48, 640, 0, 0, 0, 1, 2, 61, 40, 9, 4};
        for (int32_t w = 0; w < 12; ++w) {
            EXPECT_EQ(f.word(10 + w), c.written_back ? expected[w] : 0) << c.what << " word " << 10 + w;
        }
    }
}

TEST_F(FrameDrawTest, EveryLineShowsOnAShrunkPicture) {
    // 80 x 60 logical units on the 64 x 48 target: a scale of 0.8, where a
    // line one logical unit wide is narrower than a pixel.
    GfxState* const g = gfx_state();
    ASSERT_TRUE(SDL_SetRenderLogicalPresentation(g->renderer, 80, 60, SDL_LOGICAL_PRESENTATION_LETTERBOX));
    g->presentation.logical_width = 80;
    g->presentation.logical_height = 60;
    g->metrics.logical_width = 80;
    g->metrics.logical_height = 60;
    TestFrame f = cleared();
    int32_t rows = 0;
    int32_t columns = 0;
    // Lines three units apart land 2.4 pixels apart, which leaves at least one dark pixel between
    // neighbours, so each line can be counted as its own run. This gives 20 rows, and the next
    // loop gives 14 columns.
    for (float y = 0.0f; y < 58.0f; y += 3.0f, ++rows) f.line(2, y, 30, y, 1, 1, 1, 1);
    for (float x = 40.0f; x < 80.0f; x += 3.0f, ++columns) f.line(x, 2, x, 30, 1, 1, 1, 1);
    f.line(32, 40, 79, 43, 1, 1, 1, 1);  // shallow, across pixel rows
    submit(f);

    const Pixel white{255, 255, 255, 255};
    // Each line is one pixel wide, and none is lost: as many one-pixel runs
    // as lines, down one column and along one row.
    const auto runs = [&](bool down) {
        int32_t n = 0;
        int32_t length = 0;
        bool all_one = true;
        // Goes one step past the edge, where lit is false without reading a pixel, so that a run
        // touching the last pixel is still closed and counted.
        for (int32_t i = 0; i <= (down ? kH : kW); ++i) {
            // Pixel column 10 crosses the horizontal lines well away from the vertical ones, which
            // start at pixel 32. Row 15 falls between the horizontal lines at 18 and 21 units
            // (14.4 and 16.8 pixels), so it meets the vertical ones alone.
            const bool lit = i < (down ? kH : kW) && (down ? at(10, i) : at(i, 15)) == white;
            if (lit) {
                ++length;
            } else if (length > 0) {
                ++n;
                all_one = all_one && length == 1;
                length = 0;
            }
        }
        return std::pair(n, all_one);
    };
    EXPECT_EQ(runs(true), std::pair(rows, true));
    const auto [across, thin] = runs(false);
    EXPECT_EQ(across, columns);
    EXPECT_TRUE(thin);
    // The shallow line has a pixel in every column it crosses.
    for (int32_t x = 26; x < kW; ++x) {
        bool lit = false;
        for (int32_t y = 30; y < 37; ++y) lit = lit || at(x, y) == white;
        EXPECT_TRUE(lit) << "column " << x;
    }
}

// Opaque rectangles are filled without blending: every pixel must come out
// as SDL's blended fill gives it, on targets with and without alpha, at a
// logical size equal to the target's and at shrunk and enlarged ones, for
// edges on and off the pixel grid, over a background of varying colour and
// alpha. Translucent rectangles stay blended.
TEST_F(FrameDrawTest, RectanglesFillTheSamePixelsAsBlendedFills) {
    struct Fill {
        float x, y, w, h, r, g, b, a;
    };
    const Fill fills[] = {
        {0, 0, 64, 48, 0.1f, 0.6f, 0.3f, 1.0f},          // the whole view, opaque
        {3.5f, 2.25f, 20.7f, 9.4f, 1.0f, 0.5f, 0.25f, 1.0f},
        {10, 10, 30, 20, 0.2f, 0.4f, 0.9f, 0.44f},       // translucent over the opaque ones
        {-4.2f, 30.6f, 15.1f, 40, 0.99f, 0.01f, 0.5f, 1.003f},  // alpha byte 255 from above 1
        {40.1f, 5.9f, 0.6f, 0.6f, 0.0f, 0.0f, 0.0f, 0.999f},    // alpha byte 254: blended
        {50, 20, 10, 10, 0.7f, 0.7f, 0.7f, 0.0f},
    };
    const SDL_PixelFormat formats[] = {SDL_PIXELFORMAT_ARGB8888, SDL_PIXELFORMAT_XRGB8888};
    const int32_t logical[][2] = {{kW, kH}, {80, 60}, {40, 30}};
    for (const SDL_PixelFormat format : formats) {
        for (const auto& size : logical) {
            SDL_Surface* const ours = SDL_CreateSurface(kW, kH, format);
            SDL_Surface* const theirs = SDL_CreateSurface(kW, kH, format);
            ASSERT_NE(ours, nullptr);
            ASSERT_NE(theirs, nullptr);
            for (int32_t y = 0; y < kH; ++y) {
                for (int32_t x = 0; x < kW; ++x) {
                    // The sum reaches 299 at the far corner and wraps in the cast to a byte; it
                    // only has to vary, and be the same on both surfaces.
                    const auto v = static_cast<uint8_t>(x * 4 + y);
                    SDL_WriteSurfacePixel(ours, x, y, v, static_cast<uint8_t>(255 - v), 90, static_cast<uint8_t>(y * 5));
                    SDL_WriteSurfacePixel(theirs, x, y, v, static_cast<uint8_t>(255 - v), 90, static_cast<uint8_t>(y * 5));
                }
            }
            SDL_Renderer* const reference = SDL_CreateSoftwareRenderer(theirs);
            SDL_Renderer* const drawer = SDL_CreateSoftwareRenderer(ours);
            ASSERT_NE(reference, nullptr);
            ASSERT_NE(drawer, nullptr);
            for (SDL_Renderer* const r : {reference, drawer}) {
                // Both renderers get the same stretch, so edges fall on the same fractions of a
                // pixel: a scale of 0.8 for 80 by 60 and 1.6 for 40 by 30.
                SDL_SetRenderLogicalPresentation(r, size[0], size[1], SDL_LOGICAL_PRESENTATION_STRETCH);
            }
            SDL_Renderer* const saved = gfx_state()->renderer;
            // gfx_fill_rect draws with the renderer in the global state, so the drawer is swapped
            // in. The saved one must be back before the drawer is destroyed, because TearDown
            // destroys whatever the state holds.
            gfx_state()->renderer = drawer;
            for (const Fill& f : fills) {
                gfx_fill_rect(f.x, f.y, f.w, f.h, f.r, f.g, f.b, f.a);
                bool ok = false;
                SDL_SetRenderDrawBlendMode(reference, SDL_BLENDMODE_BLEND);
                // The reference uses the drawer's own colour conversion, so a difference can come
                // from the fill but not from rounding the colour.
                SDL_SetRenderDrawColor(reference, gfx_colour_byte(f.r, &ok), gfx_colour_byte(f.g, &ok),
                                       gfx_colour_byte(f.b, &ok), gfx_colour_byte(f.a, &ok));
                const SDL_FRect rect{f.x, f.y, f.w, f.h};
                SDL_RenderFillRect(reference, &rect);
            }
            SDL_BlendMode mode = SDL_BLENDMODE_NONE;
            SDL_GetRenderDrawBlendMode(drawer, &mode);
            EXPECT_EQ(mode, SDL_BLENDMODE_BLEND);  // as the rest of the frame expects
            SDL_FlushRenderer(drawer);
            SDL_FlushRenderer(reference);
            gfx_state()->renderer = saved;
            int32_t differing = 0;
            for (int32_t y = 0; y < kH; ++y) {
                // The pitch is in bytes and both formats use four bytes per pixel, hence the
                // division by 4. Whole words are compared, including the alpha or unused byte.
                const auto* const a = static_cast<const uint32_t*>(ours->pixels) + y * ours->pitch / 4;
                const auto* const b = static_cast<const uint32_t*>(theirs->pixels) + y * theirs->pitch / 4;
                for (int32_t x = 0; x < kW; ++x) differing += a[x] != b[x];
            }
            EXPECT_EQ(differing, 0) << SDL_GetPixelFormatName(format) << " logical " << size[0] << "x" << size[1];
            SDL_DestroyRenderer(drawer);
            SDL_DestroyRenderer(reference);
            SDL_DestroySurface(ours);
            SDL_DestroySurface(theirs);
        }
    }
}

TEST_F(FrameDrawTest, AFailedCaptureStillStopsARunThatAskedTo) {
    GfxState* const g = gfx_state();
    snprintf(g->screenshot.path, sizeof g->screenshot.path, "%s", "shot.png");
    // The capture is due on the second presented frame, so the first submit must leave quit alone.
    // The second frame still counts as presented although its capture fails.
    g->screenshot.frame = 2;
    g->screenshot.exit_after = 1;
    host_input_state()->quit = 0;
    TestFrame f;
    submit(f);
    EXPECT_EQ(host_input_state()->quit, 0);  // not yet the frame
    submit(f);                               // no window: the capture fails
    EXPECT_EQ(host_input_state()->quit, 1);
    EXPECT_EQ(g->presented_frames, 2u);
    // Clears the host flag again so that tests later in the same process do not start with a quit
    // request.
    host_input_state()->quit = 0;
}

TEST_F(FrameDrawTest, SpriteRunsWithoutResourcesKeepTheirClipsBalanced) {
    TestFrame f = cleared();
    f.instance();
    const int32_t c = f.clip(0, 0, 10, 10);
    f.run(0, 1, c);
    f.rect(20, 20, 10, 10, 0, 1, 0, 1);  // batched with the run, unclipped
    submit(f);
    EXPECT_EQ(at(25, 25), kGreen);
    // Starts non-empty so that a width of 0 must have come from SDL, which reports an empty
    // rectangle when clipping is off. The green pixel lies outside the run's 10 by 10 clip and
    // would be missing if that clip had stayed set.
    SDL_Rect clip{1, 1, 1, 1};
    SDL_GetRenderClipRect(gfx_state()->renderer, &clip);
    EXPECT_EQ(clip.w, 0);
}

}  // namespace
