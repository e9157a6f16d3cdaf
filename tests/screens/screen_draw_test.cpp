// The screens as drawing commands: exact positions, sizes and colours where
// they carry meaning (the loading bar, the course tiles, the stars), the
// text fallbacks, and the sprite fallbacks of the menu.
#include <gtest/gtest.h>

#include <climits>

#include "game/app/app.h"
#include "game/courses/course_table.h"
#include "game/saving/progress.h"
#include "game/screens/courses_screen.h"
#include "game/screens/loading_screen.h"
#include "game/screens/menu_screen.h"
#include "game/screens/results_screen.h"
#include "game/screens/screen_machine.h"
#include "game/screens/settings_screen.h"
#include "game/ui/fonts.h"
#include "game/ui/number_label.h"
#include "game/ui/screen_layout.h"
#include "game/world/world_model.h"
#include "screens_test_support.h"

namespace {

using namespace screens_test;

// Each test writes the game's global state, records one draw call with capture as a list of
// commands, and checks commands by index, so a change in drawing order fails as surely as a change
// in a value. Many floats are compared by bit pattern through bits, with no tolerance. SetUp runs
// the base fixture first, then fills the course table, resets the progress and sets just the body
// and heading fonts. Tests that need title art or the larger fonts set them themselves, and the
// others exercise the fallbacks.
class ScreenDrawTest : public ScreensTest {
protected:
    void SetUp() override {
        ScreensTest::SetUp();
        init_course_table();
        reset_progress();
        app_render_font = kBodyFontSize;
        app_render_heading_font = kHeadingFontSize;
    }
};

// The commands of one course tile: its shadow and fill rects, then every
// line and text up to the next rect (the next tile's shadow or BACK).
std::vector<DrawnCommand> tile_commands(const std::vector<DrawnCommand>& frame, int32_t course) {
    // The search looks for the shadow's corner, 3 right of and 5 below the tile's own, because the
    // shadow is drawn first. Courses run six to a row: course 7 is column 1, row 1.
    const float x = course_tile_x(course % 6) + 3.0f;
    const float y = course_tile_y(course / 6) + 5.0f;
    // Testing i + 1 rather than subtracting from size() keeps an empty frame from wrapping around,
    // and guarantees that a command follows the match, so end = i + 2 never passes the end.
    for (size_t i = 0; i + 1 < frame.size(); ++i) {
        const DrawnCommand& c = frame[i];
        if (c.kind != ORDER_RECT || bits(c.f[0]) != bits(x) || bits(c.f[1]) != bits(y)) continue;
        // Steps over the shadow and the fill. Both are rects, so starting at i + 1 would end the
        // tile at its own fill.
        size_t end = i + 2;
        while (end < frame.size() && frame[end].kind != ORDER_RECT) ++end;
        return std::vector<DrawnCommand>(frame.begin() + static_cast<long>(i),
                                         frame.begin() + static_cast<long>(end));
    }
    // This failure does not stop the test by itself. The empty result does, through the size
    // assertion callers make before they index the tile.
    ADD_FAILURE() << "no tile " << course;
    return {};
}

TEST_F(ScreenDrawTest, LoadingBarAndPercentPerStage) {
    struct Case {
        // Stages outside 0 to 21 are held to that range: 40 draws as 21 and -3 as 0.
        int32_t stage;
        float width;
        // The percentage drops its fraction: stage 10 is 1000 / 21 = 47.6 and reads 47%, stage 20
        // is 95.2 and reads 95%.
        const char* label;
    };
    // The width is (560 x s) / 21 in f32: 266.66666 at stage 10.
    const Case cases[] = {
        {0, 0.0f, "0%"},     {1, 560.0f / 21.0f, "4%"},  {10, 5600.0f / 21.0f, "47%"},
        {20, 11200.0f / 21.0f, "95%"}, {21, 560.0f, "100%"}, {40, 560.0f, "100%"},
        {-3, 0.0f, "0%"},
    };
    for (const Case& c : cases) {
        app_render_asset_stage = c.stage;
        const auto frame = capture(draw_loading_screen);
        // The flat background, the panel, its edge (2 lines and a 4-line
        // diamond), wordmark, message, track, bar, label.
        ASSERT_EQ(frame.size(), 13u) << c.stage;
        // Index 10 follows the background and panel (0, 1), the six edge lines (2 to 7), the
        // wordmark (8) and the message (9).
        expect_floats(frame[10], ORDER_RECT, {520.0f, 428.0f, 560.0f, 12.0f, 0.12f, 0.17f, 0.13f, 1.0f}, "track");
        // The bar shares the track's corner and height and comes after it, so it paints over the
        // track. At stage 0 it is still issued with zero width, which keeps the count at 13 for
        // every case.
        expect_floats(frame[11], ORDER_RECT, {520.0f, 428.0f, c.width, 12.0f, 0.9f, 0.67f, 0.3f, 1.0f}, "bar");
        EXPECT_EQ(frame[12].text, c.label) << c.stage;
        expect_floats(frame[12], ORDER_TEXT, {780.0f, 466.0f, 0.78f, 0.88f, 0.76f, 1.0f}, "percent");
        EXPECT_EQ(frame[12].font, kBodyFontSize);
    }
    EXPECT_EQ(bits(loading_bar_width(10)), bits(266.66666f));
}

TEST_F(ScreenDrawTest, LoadingScreenOverTheTitleArt) {
    app_resources_title_art_sprite_ref = 5;
    app_render_loading_wordmark_font = kLoadingWordmarkFontSize;
    // The wordmark is centred from this stored width: 410 + (780 - 380) / 2 puts its left edge at
    // x = 610.
    app_render_loading_wordmark_text_width = 380.0f;
    const auto frame = capture(draw_loading_screen);
    ASSERT_GE(frame.size(), 2u);
    EXPECT_EQ(frame[0].kind, ORDER_SPRITE_RUN);
    EXPECT_EQ(frame[0].sprite, 5);
    expect_floats(frame[0], ORDER_SPRITE_RUN, {0.0f, 0.0f, 1600.0f, 720.0f}, "art");
    expect_floats(frame[1], ORDER_RECT, {0.0f, 0.0f, 1600.0f, 720.0f, 0.02f, 0.04f, 0.03f, 0.54f}, "veil");
    const DrawnCommand* wordmark = find_text(frame, "WOLDRUN");
    ASSERT_NE(wordmark, nullptr);
    EXPECT_EQ(wordmark->font, kLoadingWordmarkFontSize);
    expect_floats(*wordmark, ORDER_TEXT, {410.0f + (780.0f - 380.0f) * 0.5f, 282.0f, 0.99f, 0.86f, 0.49f, 1.0f},
                  "wordmark");
}

TEST_F(ScreenDrawTest, CourseTileLooks) {
    // Three open: course 1 with 2 stars, course 2 selected, course 3 the newest.
    app_progress_stars[0] = 2, app_progress_best[0] = 900;
    app_progress_stars[1] = 1, app_progress_best[1] = 1500;
    // This is a count, not an index: 3 opens courses 0 to 2, makes index 2 the newest and leaves
    // index 3 the first locked one.
    app_progress_unlocked = 3;
    // A zero-based index, so 1 selects the tile numbered 2. Selection adds a line to the tile but
    // leaves its fill and text colours alone.
    app_progress_selected = 1;

    struct Case {
        int32_t course;
        bool hover, pressed;  // the pointer over this tile
        // r, g, b and o are the fill's colour and alpha, and the shadow's alpha is o * 0.68. m is
        // the top edge's alpha; the bottom edge takes 0.82 of it and the sides 0.56.
        float r, g, b, o, m;
        bool selection_line;
        float nr, ng, nb;  // the number's colour
        const char* number;
        // A finished course shows its stars, an open one without a result its sheep count, and a
        // locked one LOCKED.
        const char* second;
        float lr, lg, lb;
    };
    const Case cases[] = {
        {0, false, false, 0.09f, 0.2f, 0.14f, 0.56f, 0.44f, false, 0.78f, 0.7f, 0.4f, "1", "2 STARS", 0.66f, 0.77f, 0.64f},
        {1, false, false, 0.09f, 0.2f, 0.14f, 0.56f, 0.44f, true, 0.78f, 0.7f, 0.4f, "2", "1 STARS", 0.66f, 0.77f, 0.64f},
        {2, false, false, 0.12f, 0.28f, 0.2f, 0.7f, 0.68f, false, 0.98f, 0.86f, 0.49f, "3", "20 SHEEP", 0.76f, 0.87f, 0.73f},
        {3, false, false, 0.045f, 0.085f, 0.075f, 0.46f, 0.42f, false, 0.7f, 0.76f, 0.68f, "4", "LOCKED", 0.6f, 0.68f, 0.63f},
        {0, true, false, 0.16f, 0.34f, 0.24f, 0.78f, 0.82f, false, 0.98f, 0.86f, 0.49f, "1", "2 STARS", 0.66f, 0.77f, 0.64f},
        {2, false, true, 0.2f, 0.4f, 0.28f, 0.86f, 0.9f, false, 0.98f, 0.86f, 0.49f, "3", "20 SHEEP", 0.76f, 0.87f, 0.73f},
        // A locked tile keeps its look under the pointer.
        {29, true, false, 0.045f, 0.085f, 0.075f, 0.46f, 0.42f, false, 0.7f, 0.76f, 0.68f, "30", "LOCKED", 0.6f, 0.68f, 0.63f},
        {29, false, true, 0.045f, 0.085f, 0.075f, 0.46f, 0.42f, false, 0.7f, 0.76f, 0.68f, "30", "LOCKED", 0.6f, 0.68f, 0.63f},
    };
    for (const Case& c : cases) {
        const float x = course_tile_x(c.course % 6);
        const float y = course_tile_y(c.course / 6);
        // Half of the 180 by 80 tile, so the pointer sits at its centre.
        app_input_x = x + 90.0f, app_input_y = y + 40.0f;
        app_ui_hover_ready = c.hover ? 1 : 0;
        app_input_down = c.pressed ? 1 : 0;
        // With neither state wanted, the pointer also leaves the tile, so the plain look is tested
        // without it.
        if (!c.hover && !c.pressed) app_input_x = 5.0f;
        const auto frame = capture(draw_courses);
        const auto tile = tile_commands(frame, c.course);
        const std::string what = "course " + std::to_string(c.course);
        // Shadow, fill, four edges and two texts make 8; the selection line is the ninth.
        ASSERT_EQ(tile.size(), c.selection_line ? 9u : 8u) << what;
        expect_floats(tile[0], ORDER_RECT, {x + 3.0f, y + 5.0f, 180.0f, 80.0f, 0.01f, 0.03f, 0.02f, c.o * 0.68f}, what);
        expect_floats(tile[1], ORDER_RECT, {x, y, 180.0f, 80.0f, c.r, c.g, c.b, c.o}, what);
        expect_floats(tile[2], ORDER_LINE, {x, y, x + 180.0f, y, 0.88f, 0.72f, 0.36f, c.m}, what);
        expect_floats(tile[3], ORDER_LINE, {x, y + 80.0f, x + 180.0f, y + 80.0f, 0.88f, 0.72f, 0.36f, c.m * 0.82f}, what);
        expect_floats(tile[4], ORDER_LINE, {x, y, x, y + 80.0f, 0.88f, 0.72f, 0.36f, c.m * 0.56f}, what);
        expect_floats(tile[5], ORDER_LINE, {x + 180.0f, y, x + 180.0f, y + 80.0f, 0.88f, 0.72f, 0.36f, c.m * 0.56f}, what);
        // The selection line comes between the edges and the number, so the texts move from
        // indices 6 and 7 to 7 and 8 on a selected tile.
        size_t k = 6;
        if (c.selection_line) {
            expect_floats(tile[k++], ORDER_LINE, {x + 5.0f, y + 5.0f, x + 175.0f, y + 5.0f, 0.83f, 0.91f, 0.75f, 0.86f}, what);
        }
        EXPECT_EQ(tile[k].text, c.number) << what;
        expect_floats(tile[k++], ORDER_TEXT, {x + 14.0f, y + 14.0f, c.nr, c.ng, c.nb, 1.0f}, what);
        EXPECT_EQ(tile[k].text, c.second) << what;
        expect_floats(tile[k], ORDER_TEXT, {x + 14.0f, y + 48.0f, c.lr, c.lg, c.lb, 1.0f}, what);
    }
}

TEST_F(ScreenDrawTest, FreshProgressShowsCourseOneAsNewestAndTheRestLocked) {
    const auto frame = capture(draw_courses);
    int32_t locked = 0;
    for (const DrawnCommand& c : frame) locked += c.kind == ORDER_TEXT && c.text == "LOCKED";
    EXPECT_EQ(locked, 29);
    const auto tile = tile_commands(frame, 0);
    ASSERT_EQ(tile.size(), 9u);  // selected: the selection line
    EXPECT_EQ(bits(tile[1].f[7]), bits(0.7f));  // the newest
    EXPECT_EQ(tile[8].text, "12 SHEEP");
    // Everything stays all the way to 30 open: the newest is then tile 30.
    app_progress_unlocked = 30;
    // The newest course has index unlocked - 1, here 29. Index 30 lies past the last tile and must
    // not count as newest.
    EXPECT_TRUE(is_newest_course(29));
    EXPECT_FALSE(is_newest_course(28));
    EXPECT_FALSE(is_newest_course(30));
}

TEST_F(ScreenDrawTest, StarsFilledAndEmpty) {
    const float cx = 800.0f, cy = 398.0f;
    const auto filled = capture([&] { draw_star(cx, cy, true); });
    ASSERT_EQ(filled.size(), 14u);
    // The four bands stack without gaps: their tops at -7, -3.5, 1.75 and 6.125 each equal the
    // previous top plus its height. Every offset is a multiple of 1/8, exact in f32 at this size,
    // so the bit comparison does not depend on the order of additions.
    const float fill[4][4] = {{cx - 4.375f, cy - 7.0f, 8.75f, 3.5f},
                              {cx - 7.875f, cy - 3.5f, 15.75f, 5.25f},
                              {cx - 5.25f, cy + 1.75f, 10.5f, 4.375f},
                              {cx - 2.625f, cy + 6.125f, 5.25f, 3.5f}};
    for (int32_t i = 0; i < 4; ++i) {
        expect_floats(filled[i], ORDER_RECT,
                      {fill[i][0], fill[i][1], fill[i][2], fill[i][3], 0.98f, 0.7f, 0.22f, 0.82f}, "band");
    }
    // The points run clockwise on screen from the top tip, alternating outer tips and inner
    // corners.
    const float px[10] = {cx, cx + 6.125f, cx + 19.25f, cx + 9.625f, cx + 12.25f,
                          cx, cx - 12.25f, cx - 9.625f, cx - 19.25f, cx - 6.125f};
    const float py[10] = {cy - 21.0f, cy - 7.0f, cy - 7.0f, cy + 3.5f, cy + 17.5f,
                          cy + 10.5f, cy + 17.5f, cy + 3.5f, cy - 7.0f, cy - 7.0f};
    for (int32_t i = 0; i < 10; ++i) {
        // The wrap closes the outline: segment 9 runs from point 9 back to point 0.
        const int32_t j = (i + 1) % 10;
        expect_floats(filled[4 + i], ORDER_LINE, {px[i], py[i], px[j], py[j], 0.98f, 0.78f, 0.3f, 0.94f}, "outline");
    }
    const auto empty = capture([&] { draw_star(cx, cy, false); });
    // An empty star has no bands, so its outline starts at index 0 instead of 4.
    ASSERT_EQ(empty.size(), 10u);
    for (int32_t i = 0; i < 10; ++i) {
        const int32_t j = (i + 1) % 10;
        expect_floats(empty[i], ORDER_LINE, {px[i], py[i], px[j], py[j], 0.35f, 0.42f, 0.36f, 0.48f}, "grey");
    }
}

TEST_F(ScreenDrawTest, ResultsShowStarsTimeAndFlock) {
    app_world_awarded_stars = 2;
    // Seconds are cut down, not rounded: at 60 ticks a second, 179 ticks are 2.98 seconds and must
    // read 2 SEC.
    app_world_tick = 179;
    app_world_active_count = 12;
    const auto frame = capture(draw_results);
    const DrawnCommand* time = find_text(frame, "2 SEC");
    ASSERT_NE(time, nullptr);
    expect_floats(*time, ORDER_TEXT, {920.0f, 334.0f, 0.7f, 0.8f, 0.86f, 1.0f}, "time");
    ASSERT_NE(find_text(frame, "12 SHEEP"), nullptr);
    // The stars' first outline segments, each from its top point: two gold,
    // the third grey.
    std::vector<DrawnCommand> tops;
    for (const DrawnCommand& c : frame) {
        // Only a star's first segment starts at its top point; the last one ends there, with that
        // height in f[3] instead. This gives one match per star.
        if (c.kind == ORDER_LINE && bits(c.f[1]) == bits(398.0f - 21.0f)) tops.push_back(c);
    }
    ASSERT_EQ(tops.size(), 3u);
    const float centres[3] = {752.0f, 800.0f, 848.0f};
    for (int32_t i = 0; i < 3; ++i) {
        EXPECT_EQ(bits(tops[i].f[0]), bits(centres[i]));
        // f[7] is a line's alpha: 0.94 on a filled star's outline, 0.48 on an empty one's.
        EXPECT_EQ(bits(tops[i].f[7]), bits(i < 2 ? 0.94f : 0.48f)) << i;
    }
}

TEST_F(ScreenDrawTest, TextDrawersFallBackAlongTheirChain) {
    // Fonts present per row: body, heading, title, wordmark, menu, loading;
    // the fonts each drawer then uses (0: nothing drawn).
    struct Case {
        bool body, heading, title, wordmark, menu, loading;
        // The columns follow the drawers array below, and both must keep the same order. Loading
        // falls back to wordmark, then title, heading and body; menu skips title and goes straight
        // to heading, then body. Body has no fallback, so it draws nothing without its own font
        // even when the others exist.
        int32_t want[6];
    };
    constexpr int32_t B = kBodyFontSize, H = kHeadingFontSize, T = kTitleFontSize;
    constexpr int32_t W = kMenuWordmarkFontSize, M = kMenuPrimaryFontSize, L = kLoadingWordmarkFontSize;
    const Case cases[] = {
        {true, true, true, true, true, true, {B, H, T, W, M, L}},
        {true, false, false, false, false, false, {B, B, B, B, B, B}},
        {false, false, false, false, false, false, {0, 0, 0, 0, 0, 0}},
        {false, true, true, true, true, true, {0, H, T, W, M, L}},
        {true, true, false, false, false, false, {B, H, H, H, H, H}},
        {true, true, true, false, false, false, {B, H, T, T, H, T}},
        {true, false, true, true, false, false, {B, B, T, W, B, W}},
    };
    void (*const drawers[6])(NameKey, float, float, float, float, float) = {
        draw_body_text, draw_heading_text, draw_title_text, draw_wordmark_text, draw_menu_text, draw_loading_wordmark};
    for (const Case& c : cases) {
        app_render_font = c.body ? B : 0;
        app_render_heading_font = c.heading ? H : 0;
        app_render_title_font = c.title ? T : 0;
        app_render_menu_wordmark_font = c.wordmark ? W : 0;
        app_render_menu_primary_font = c.menu ? M : 0;
        app_render_loading_wordmark_font = c.loading ? L : 0;
        for (int32_t d = 0; d < 6; ++d) {
            const auto frame = capture([&] { drawers[d](name_key("II  PAUSE"), 3.0f, 4.0f, 0.1f, 0.2f, 0.3f); });
            if (c.want[d] == 0) {
                EXPECT_TRUE(frame.empty()) << "drawer " << d;
                continue;
            }
            ASSERT_EQ(frame.size(), 1u) << "drawer " << d;
            EXPECT_EQ(frame[0].font, c.want[d]) << "drawer " << d;
            EXPECT_EQ(frame[0].text, "II  PAUSE");
            expect_floats(frame[0], ORDER_TEXT, {3.0f, 4.0f, 0.1f, 0.2f, 0.3f, 1.0f}, "text");
        }
    }
}

TEST_F(ScreenDrawTest, NumberLabels) {
    struct Case {
        const char* prefix;
        // INT32_MIN has no positive counterpart in 32 bits, so a formatter that merely negated the
        // value would fail on that case.
        int32_t value;
        // No separator is added between the parts. A suffix brings its own space, and LEVEL with 0
        // runs together as LEVEL0.
        const char* suffix;
        const char* want;
    };
    const Case cases[] = {
        {"", 52, "%", "52%"},
        {"", 12, " SHEEP", "12 SHEEP"},
        {"", -7, " SEC", "-7 SEC"},
        {"", INT32_MIN, "", "-2147483648"},
        {"LEVEL", 0, " OF 30", "LEVEL0 OF 30"},
    };
    for (const Case& c : cases) {
        const auto frame = capture(
            [&] { draw_number_label(name_key(c.prefix), c.value, name_key(c.suffix), 1.0f, 2.0f, 0.5f, 0.5f, 0.5f); });
        ASSERT_EQ(frame.size(), 1u);
        EXPECT_EQ(frame[0].text, c.want);
        EXPECT_EQ(frame[0].font, kBodyFontSize);
    }
    EXPECT_EQ(bits(align_text_x(10.0f, 100.0f, 30.0f, 0)), bits(10.0f));
    // Mode 1 centres: 10 + (100 - 30) / 2 = 45. Mode 2 aligns right: 10 + (100 - 30) = 80.
    EXPECT_EQ(bits(align_text_x(10.0f, 100.0f, 30.0f, 1)), bits(45.0f));
    EXPECT_EQ(bits(align_text_x(10.0f, 100.0f, 30.0f, 2)), bits(80.0f));
    // Text wider than its box is not clamped to the left edge but overhangs both sides equally: 10
    // + (100 - 130) / 2 = -5.
    EXPECT_EQ(bits(align_text_x(10.0f, 100.0f, 130.0f, 1)), bits(-5.0f));
}

TEST_F(ScreenDrawTest, MenuBackgroundAndOrnamentFallBackToShapes) {
    const auto flat = capture(draw_menu);
    ASSERT_GE(flat.size(), 30u);
    expect_floats(flat[0], ORDER_RECT, {0.0f, 0.0f, 1600.0f, 720.0f, 0.035f, 0.07f, 0.065f, 1.0f}, "flat");
    // The two rules, then the 27 segments of the line-art sheep at (486, 192).
    expect_floats(flat[3], ORDER_LINE, {488.0f, 200.0f, 490.0f, 196.0f, 0.92f, 0.7f, 0.3f, 0.82f}, "first");
    // Background 0, rules 1 and 2, then 27 segments from index 3 end at index 29.
    expect_floats(flat[29], ORDER_LINE, {504.0f, 209.0f, 507.0f, 209.0f, 0.92f, 0.7f, 0.3f, 0.82f}, "last");
    // Then the wordmark, in the heading font for want of the larger ones.
    EXPECT_EQ(flat[30].text, "WOLDRUN");
    EXPECT_EQ(flat[30].font, kHeadingFontSize);

    app_resources_title_art_sprite_ref = 3;
    app_resources_title_sheep_ornament_sprite_ref = 4;
    const auto art = capture(draw_menu);
    EXPECT_EQ(art[0].sprite, 3);
    EXPECT_EQ(art[1].kind, ORDER_LINE);  // the menu lays no veil
    // The ornament sprite takes the place of all 27 segments, at the index where the first of them
    // was.
    EXPECT_EQ(art[3].sprite, 4);
    expect_floats(art[3], ORDER_SPRITE_RUN, {466.0f, 168.0f, 64.0f, 64.0f}, "ornament");

    // The course screen veils the art but not the flat colour.
    const auto courses_art = capture(draw_courses);
    expect_floats(courses_art[1], ORDER_RECT, {0.0f, 0.0f, 1600.0f, 720.0f, 0.02f, 0.05f, 0.04f, 0.24f}, "veil");
    app_resources_title_art_sprite_ref = 0;
    const auto courses_flat = capture(draw_courses);
    // Without art the band moves up to index 1, where the veil was, which shows that no veil was
    // drawn.
    expect_floats(courses_flat[1], ORDER_RECT, {500.0f, 18.0f, 600.0f, 52.0f, 0.018f, 0.04f, 0.035f, 0.4f}, "band");
}

TEST_F(ScreenDrawTest, SettingsShowOnOrOffAndFollowThePointer) {
    struct Case {
        bool guidance;
        bool hover, pressed;
        const char* shown;
        const char* hidden;
        float r, g, b;
    };
    const Case cases[] = {
        {true, false, false, "ON", "OFF", 0.98f, 0.86f, 0.49f},
        {true, true, false, "ON", "OFF", 1.0f, 0.92f, 0.58f},
        {false, false, false, "OFF", "ON", 0.6f, 0.66f, 0.6f},
        {false, false, true, "OFF", "ON", 0.8f, 0.84f, 0.72f},
    };
    for (const Case& c : cases) {
        app_ui_guidance = c.guidance ? 1 : 0;
        // x = 500 is on the guidance button and 5 is off it. Position alone does not highlight it:
        // the hover case also sets the ready flag and the pressed case the down flag.
        app_input_x = c.hover || c.pressed ? 500.0f : 5.0f;
        app_input_y = 330.0f;
        app_ui_hover_ready = c.hover ? 1 : 0;
        app_input_down = c.pressed ? 1 : 0;
        const auto frame = capture(draw_settings);
        const DrawnCommand* shown = find_text(frame, c.shown);
        ASSERT_NE(shown, nullptr) << c.shown;
        EXPECT_EQ(find_text(frame, c.hidden), nullptr) << c.hidden;
        EXPECT_EQ(bits(shown->f[1]), bits(308.0f));
        // A text command holds its colour from f[2], right after x and y, while a rect holds it
        // from f[4], after its size.
        EXPECT_EQ(bits(shown->f[2]), bits(c.r));
        EXPECT_EQ(bits(shown->f[3]), bits(c.g));
        EXPECT_EQ(bits(shown->f[4]), bits(c.b));
    }
}

TEST_F(ScreenDrawTest, PlayingScreensDrawTheSceneThenTheirOverlay) {
    app_render_title_font = kTitleFontSize;
    struct Case {
        int32_t screen;
        bool paused_text, results_text;
    };
    const Case cases[] = {
        {UiScreen::playing, false, false},
        {UiScreen::paused, true, false},
        {UiScreen::results, false, true},
    };
    for (const Case& c : cases) {
        app_ui_screen = c.screen;
        // This goes through app_render, so it also checks that the current screen selects the
        // right overlay, which calling one draw function would not.
        const auto frame = capture(app_render);
        EXPECT_EQ(find_text(frame, "PAUSED") != nullptr, c.paused_text) << c.screen;
        EXPECT_EQ(find_text(frame, "FLOCK DELIVERED") != nullptr, c.results_text) << c.screen;
    }
    app_ui_screen = UiScreen::paused;
    const auto frame = capture(app_render);
    const DrawnCommand* veil = nullptr;
    for (const DrawnCommand& c : frame) {
        // The veil is found by its alpha because the scene drawn before it has no fixed number of
        // commands here. The pointer refers into frame, which must outlive it.
        if (c.kind == ORDER_RECT && bits(c.f[7]) == bits(0.29f)) veil = &c;
    }
    ASSERT_NE(veil, nullptr);
    expect_floats(*veil, ORDER_RECT, {0.0f, 0.0f, 1600.0f, 720.0f, 0.01f, 0.025f, 0.022f, 0.29f}, "veil");
}

}  // namespace
