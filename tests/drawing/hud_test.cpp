// The HUD as drawing commands: the number fields as digit runs (cells,
// pen positions, caps and the plus) or as text when the sheet is missing,
// the chrome or its fallback panel and icons, the baked labels or their
// text, the pause button's looks and the tutorial toast.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/courses/course_table.h"
#include "game/drawing/hud.h"
#include "game/drawing/hud_labels.h"
#include "game/drawing/hud_lines.h"
#include "game/ui/fonts.h"
#include "game/world/world_model.h"
#include "tests/screens/screens_test_support.h"

namespace {

using namespace screens_test;

// Two different nonzero handles, so that a run shows which picture it draws; 0 in a sprite
// reference stands for a picture that is not loaded.
constexpr int32_t kSheet = 77;
constexpr int32_t kChrome = 55;

// One sprite instance of a run: its handle, box and source rectangle.
struct Instance {
    int32_t handle;
    // In the order of the ten floats of an instance in gfx_cmd_f32, because frame_runs fills the
    // struct by position: box, source rectangle, then origin.
    float x, y, w, h, sx, sy, sw, sh, ox, oy;
};

// The instances of every run of the frame, run by run.
std::vector<std::vector<Instance>> frame_runs() {
    // Reads the global command buffers directly, so it describes the frame captured last and must
    // be called before the next capture.
    std::vector<std::vector<Instance>> runs;
    const int32_t n = gfx_cmd_i32[GFX_HDR_ORDER_COUNT];
    for (int32_t e = 0; e < n; ++e) {
        // An order entry packs two numbers: divided by GFX_ORDER_KIND_SCALE it gives the command's
        // kind, and the remainder is the index among the commands of that kind.
        const int32_t entry = gfx_cmd_i32[gfx_order_i32(e)];
        if (entry / GFX_ORDER_KIND_SCALE != ORDER_SPRITE_RUN) continue;
        const int32_t r = entry % GFX_ORDER_KIND_SCALE;
        const int32_t first = gfx_cmd_i32[gfx_run_i32(r) + GFX_RUN_FIRST];
        const int32_t count = gfx_cmd_i32[gfx_run_i32(r) + GFX_RUN_COUNT];
        std::vector<Instance> run;
        // A run names a stretch of the shared instance table by its first index and its count, so
        // k is an index into that table and not into the run.
        for (int32_t k = first; k < first + count; ++k) {
            const float* f = &gfx_cmd_f32[gfx_instance_f32(k)];
            run.push_back(Instance{gfx_cmd_i32[gfx_instance_i32(k) + GFX_INSTANCE_HANDLE], f[0], f[1], f[2], f[3], f[4],
                                   f[5], f[6], f[7], f[8], f[9]});
        }
        runs.push_back(run);
    }
    return runs;
}

// The kinds of a frame's commands as letters (L line, R rect, T text or
// label, S sprite run), so a painter's order reads as one string.
std::string kinds(const std::vector<DrawnCommand>& frame) {
    std::string k;
    for (const DrawnCommand& c : frame) {
        // S is the fallthrough: whatever is not a line, rect or text counts as a sprite run.
        k += c.kind == ORDER_LINE ? 'L' : c.kind == ORDER_RECT ? 'R' : c.kind == ORDER_TEXT ? 'T' : 'S';
    }
    return k;
}

class HudTest : public ScreensTest {
protected:
    // Gives each test the line tables, both fonts and the playing screen. The pointer is parked at
    // -100, -100, off the pause button, so that a frame compared as a whole has no button box in
    // it; tests that need another state set it after this.
    void SetUp() override {
        ScreensTest::SetUp();
        init_course_table();
        init_hud_line_tables();
        app_render_font = kBodyFontSize;
        app_render_heading_font = kHeadingFontSize;
        app_ui_screen = UiScreen::playing;
        app_input_x = -100.0f;
        app_input_y = -100.0f;
    }
    // Eleven columns hold the digits 0 to 9 and the plus in cell 10; the second row starts at cell
    // 11 with the digits of the stress field. Other column counts are passed to show that such a
    // sheet is not used.
    static void give_sheet(int32_t columns = 11) {
        app_resources_hud_digits_sprite_ref = kSheet;
        app_resources_hud_digits_columns = columns;
        app_resources_hud_digits_rows = 2;
        app_resources_hud_digits_cell_width = 20;
        app_resources_hud_digits_cell_height = 36;
    }
    // Finds a baked label, not plain text, by its exact position. The floats are compared bit by
    // bit, so the expected value has to be computed with the same operations in the same order as
    // the drawing code. The pointer points into the given frame and lasts only as long as that
    // vector does.
    static const DrawnCommand* label_at(const std::vector<DrawnCommand>& frame, float x, float y) {
        for (const DrawnCommand& c : frame) {
            if (c.kind == ORDER_TEXT && c.label > 0 && bits(c.f[0]) == bits(x) && bits(c.f[1]) == bits(y)) return &c;
        }
        return nullptr;
    }
};

// Expected cells are sheet indices, so they check the value shown and the row used at once. The
// level is shown one higher than its index and stops at 30, and negative values show as 0. Ticks
// are divided by 60 rounding down: 59999 ticks are 999 s, and from 60000 on the field stays at 999
// with the plus, cell 10. Stress adds 11 to each digit, so 73 becomes 18 and 14, and 123456 is
// capped at 50000.
TEST_F(HudTest, NumberFieldsAsDigitCells) {
    give_sheet();
    struct Case {
        const char* what;
        int32_t field;
        int32_t level, tick, stress, delivered;
        std::vector<int32_t> cells;
    };
    const Case cases[] = {
        {"first course", HUD_FIELD_LEVEL, 0, 0, 0, 0, {1}},
        {"last course", HUD_FIELD_LEVEL, 29, 0, 0, 0, {3, 0}},
        {"course past the table", HUD_FIELD_LEVEL, 44, 0, 0, 0, {3, 0}},
        {"tick 59", HUD_FIELD_SECONDS, 0, 59, 0, 0, {0}},
        {"tick 60", HUD_FIELD_SECONDS, 0, 60, 0, 0, {1}},
        {"999 s", HUD_FIELD_SECONDS, 0, 999 * 60 + 59, 0, 0, {9, 9, 9}},
        {"1000 s", HUD_FIELD_SECONDS, 0, 1000 * 60, 0, 0, {9, 9, 9, 10}},
        {"1234 s", HUD_FIELD_SECONDS, 0, 1234 * 60, 0, 0, {9, 9, 9, 10}},
        {"negative tick", HUD_FIELD_SECONDS, 0, -600, 0, 0, {0}},
        {"stress 73", HUD_FIELD_STRESS, 0, 0, 73, 0, {18, 14}},
        {"stress 123456", HUD_FIELD_STRESS, 0, 0, 123456, 0, {16, 11, 11, 11, 11}},
        {"negative stress", HUD_FIELD_STRESS, 0, 0, -8, 0, {11}},
        {"delivered 501", HUD_FIELD_DELIVERED, 0, 0, 0, 501, {5, 0, 0}},
    };
    for (const Case& c : cases) {
        app_world_level_index = c.level;
        app_world_tick = c.tick;
        app_world_total_stress = c.stress;
        app_world_delivered = c.delivered;
        capture([&] { draw_hud_number(c.field, 824.0f, 38.0f, 1.0f, 1.0f, 1.0f); });
        const auto runs = frame_runs();
        // Asserted, not just expected, since runs[0] and its instances are indexed below. One run
        // must hold the whole number.
        ASSERT_EQ(runs.size(), 1u) << c.what;
        ASSERT_EQ(runs[0].size(), c.cells.size()) << c.what;
        // The pen is advanced by repeated addition because the positions are compared by their
        // bits; multiplying the advance by k could round differently.
        float pen = 824.0f;
        for (size_t k = 0; k < c.cells.size(); ++k) {
            const Instance& s = runs[0][k];
            const int32_t cell = c.cells[k];
            EXPECT_EQ(s.handle, kSheet);
            EXPECT_EQ(bits(s.x), bits(pen)) << c.what << " digit " << k;
            EXPECT_EQ(bits(s.y), bits(38.0f));
            EXPECT_EQ(s.w, 20.0f);
            EXPECT_EQ(s.h, 36.0f);
            // Column and row come from the index in an 11 wide sheet: cell 18 is column 7 of row
            // 1, so its source starts at 140, 36.
            EXPECT_EQ(s.sx, static_cast<float>(cell % 11 * 20)) << c.what << " digit " << k;
            EXPECT_EQ(s.sy, static_cast<float>(cell / 11 * 36)) << c.what << " digit " << k;
            EXPECT_EQ(s.sw, 20.0f);
            EXPECT_EQ(s.sh, 36.0f);
            // The origin is the middle of the 20 by 36 cell, while x and y remain the pen
            // position.
            EXPECT_EQ(s.ox, 10.0f);
            EXPECT_EQ(s.oy, 18.0f);
            // The advance is less than the cell width of 20, so neighbouring cells overlap by a
            // little over 4.
            pen = pen + 15.835778f;
        }
    }
}

// The text must obey the same limits as the digit cells: 1234 s gives 999+ and stress 123456 gives
// 50000. A sheet of 10 columns has no cell for the plus in its first row and is passed over for
// any number, even for 73, which needs no plus.
TEST_F(HudTest, NumbersFallBackToBodyText) {
    struct Case {
        const char* what;
        int32_t columns;  // 0: no sheet loaded
        int32_t field;
        int32_t tick, stress;
        std::string text;
    };
    const Case cases[] = {
        {"no sheet, 1234 s", 0, HUD_FIELD_SECONDS, 1234 * 60, 0, "999+"},
        {"no sheet, tick 59", 0, HUD_FIELD_SECONDS, 59, 0, "0"},
        {"no sheet, stress 123456", 0, HUD_FIELD_STRESS, 0, 123456, "50000"},
        {"a sheet of 10 columns", 10, HUD_FIELD_STRESS, 0, 73, "73"},
        {"a sheet of 10 columns, 1000 s", 10, HUD_FIELD_SECONDS, 60000, 0, "999+"},
    };
    for (const Case& c : cases) {
        // The sheet settings are globals that outlast a case, so each case sets or clears the
        // reference itself.
        if (c.columns > 0) give_sheet(c.columns);
        else app_resources_hud_digits_sprite_ref = 0;
        app_world_tick = c.tick;
        app_world_total_stress = c.stress;
        const auto frame = capture([&] { draw_hud_number(c.field, 1179.0f, 38.0f, 0.96f, 0.73f, 0.32f); });
        ASSERT_EQ(frame.size(), 1u) << c.what;
        EXPECT_EQ(frame[0].text, c.text) << c.what;
        EXPECT_EQ(frame[0].font, kBodyFontSize);
        // The caller's colour is passed through, with an alpha of 1 added at the end.
        expect_floats(frame[0], ORDER_TEXT, {1179.0f, 38.0f, 0.96f, 0.73f, 0.32f, 1.0f}, c.what);
    }
}

// A suffix starts 6 after the last digit advance, whether the number is drawn as cells or as text.
// With level index 6 and 7 delivered both numbers have one digit, so their suffixes sit one
// advance plus 6 past 114 and 469.
TEST_F(HudTest, SuffixesFollowTheNumbers) {
    FakeResources::reset();
    bake_hud_labels();
    app_world_level_index = 6;
    app_world_delivered = 7;
    app_world_active_count = 120;
    // 469 is where the delivered number starts, so this comes to about 490.84 and the flock size
    // to about 530.84.
    const float of_x = 469.0f + 15.835778f + 6.0f;
    struct Case {
        int32_t tick;
        float sec_x;
    };
    // From 1000 s on "SEC" moves one digit advance to the right.
    for (const Case c : {Case{999 * 60, 824.0f + 3.0f * 15.835778f + 6.0f},
                         Case{1000 * 60, 824.0f + 4.0f * 15.835778f + 6.0f}}) {
        app_world_tick = c.tick;
        for (const bool sheet : {true, false}) {
            if (sheet) give_sheet();
            else app_resources_hud_digits_sprite_ref = 0;
            const auto frame = capture(draw_hud);
            EXPECT_NE(label_at(frame, 114.0f + 15.835778f + 6.0f, 47.0f), nullptr) << "OF 30";
            EXPECT_NE(label_at(frame, of_x, 47.0f), nullptr) << "OF";
            EXPECT_NE(label_at(frame, c.sec_x, 47.0f), nullptr) << "SEC at tick " << c.tick;
            // The flock size starts 40 after " OF ".
            bool flock = false;
            for (const DrawnCommand& d : frame) {
                // The kind is left unchecked on purpose of the comparison: the flock size is a
                // digit run with the sheet and text without it, at the same place.
                flock = flock || (bits(d.f[0]) == bits(of_x + 40.0f) && bits(d.f[1]) == bits(38.0f));
            }
            EXPECT_TRUE(flock) << (sheet ? "digits" : "text");
        }
    }
}

// Checks the painter's order as a string of kinds and then single commands by index. Adding or
// removing a line in an icon or the panel shifts the later indices, so the counts and indices here
// must change along with it.
TEST_F(HudTest, ChromeOrItsFallbackPanel) {
    FakeResources::reset();
    bake_hud_labels();
    give_sheet();
    app_resources_hud_chrome_sprite_ref = kChrome;
    auto frame = capture(draw_hud);
    // The chrome run, then per field its label, number run and suffix; the
    // pause label last.
    EXPECT_EQ(kinds(frame), "S" + std::string("TST") + "TSTS" + "TST" + "TS" + "T");
    const auto runs = frame_runs();
    // The chrome is the first run, a single instance that takes the whole 1600 by 92 picture at
    // its own size, with the origin in the middle.
    ASSERT_EQ(runs[0].size(), 1u);
    const Instance& chrome = runs[0][0];
    EXPECT_EQ(chrome.handle, kChrome);
    for (const float v : {chrome.x, chrome.y, chrome.sx, chrome.sy}) EXPECT_EQ(v, 0.0f);
    EXPECT_EQ(chrome.w, 1600.0f);
    EXPECT_EQ(chrome.h, 92.0f);
    EXPECT_EQ(chrome.sw, 1600.0f);
    EXPECT_EQ(chrome.sh, 92.0f);
    EXPECT_EQ(chrome.ox, 800.0f);
    EXPECT_EQ(chrome.oy, 46.0f);

    // Without the chrome: the panel rect, its 8 lines and the level icon
    // first, the time and stress icons just before their labels.
    app_resources_hud_chrome_sprite_ref = 0;
    frame = capture(draw_hud);
    expect_floats(frame[0], ORDER_RECT, {14.0f, 4.0f, 1572.0f, 78.0f, 0.025f, 0.06f, 0.05f, 0.84f}, "panel");
    expect_floats(frame[1], ORDER_LINE, {14.0f, 4.0f, 1586.0f, 4.0f, 0.88f, 0.7f, 0.36f, 0.78f}, "panel top");
    // Index 0 is the rect and 1 to 8 are the panel's lines, so this is the last of them and index
    // 9 opens the level icon.
    expect_floats(frame[8], ORDER_LINE, {1437.0f, 20.0f, 1437.0f, 66.0f, 0.84f, 0.8f, 0.62f, 0.32f}, "divider");
    // Icon points are given in the icon's own grid, then scaled and moved: the point 2, 8 at scale
    // 1.5 from 52.5, 30.25 lands on 55.5, 42.25.
    expect_floats(frame[9], ORDER_LINE, {52.5f + 2.0f * 1.5f, 30.25f + 8.0f * 1.5f, 52.5f + 4.0f * 1.5f, 30.25f + 4.0f * 1.5f,
                                         0.76f, 0.78f, 0.67f, 0.82f}, "level icon");
    // The 35 lines in front are 8 of the panel and 27 of the level icon; the time icon has 10 and
    // the stress icon 12.
    EXPECT_EQ(kinds(frame), "R" + std::string(8 + 27, 'L') + "TST" + "TSTS" + std::string(10, 'L') + "TST" +
                     std::string(12, 'L') + "TS" + "T");
    // The sum skips the rect, 35 lines, the level and delivered fields, the time icon and the time
    // field, then 11 stress icon lines. That is index 67, the twelfth and last line of that icon.
    const DrawnCommand& stress_icon_last = frame[1 + 35 + 3 + 4 + 10 + 3 + 11];
    expect_floats(stress_icon_last, ORDER_LINE, {1119.6f + 16.0f * 1.45f, 25.6f + 11.0f * 1.45f, 1119.6f + 20.0f * 1.45f,
                                                 25.6f + 13.0f * 1.45f, 0.88f, 0.7f, 0.36f, 0.84f}, "zigzag end");
}

TEST_F(HudTest, LabelsBakedOrDrawnAsHeadingText) {
    FakeResources::reset();
    bake_hud_labels();
    // The order of baking and the spaces around OF are part of what is compared.
    EXPECT_EQ(FakeResources::labels, (std::vector<std::string>{"LEVEL", " OF 30", "DELIVERED", " OF ", "TIME", "SEC",
                                                                 "STRESS", "II  PAUSE"}));
    auto frame = capture(draw_hud);
    const DrawnCommand* level = label_at(frame, 114.0f, 12.0f);
    ASSERT_NE(level, nullptr);
    EXPECT_EQ(level->font, kHeadingFontSize);
    expect_floats(*level, ORDER_TEXT, {114.0f, 12.0f, 0.83f, 0.66f, 0.31f, 1.0f}, "LEVEL");
    const DrawnCommand* pause = label_at(frame, 1478.0f, 31.0f);
    ASSERT_NE(pause, nullptr);
    expect_floats(*pause, ORDER_TEXT, {1478.0f, 31.0f, 0.88f, 0.88f, 0.8f, 1.0f}, "pause");

    // A label whose baking failed is drawn as text in the heading font, or
    // in the body font without one.
    app_resources_hud_level_label_handle = 0;
    app_resources_hud_pause_label_handle = 0;
    frame = capture(draw_hud);
    ASSERT_NE(find_text(frame, "LEVEL"), nullptr);
    EXPECT_EQ(find_text(frame, "LEVEL")->font, kHeadingFontSize);
    ASSERT_NE(find_text(frame, "II  PAUSE"), nullptr);
    // The frame is captured again because the font is chosen while drawing; SetUp restores the
    // heading font for the next test.
    app_render_heading_font = 0;
    frame = capture(draw_hud);
    ASSERT_NE(find_text(frame, "LEVEL"), nullptr);
    EXPECT_EQ(find_text(frame, "LEVEL")->font, kBodyFontSize);
}

// The pointer over the button is not enough for the box: it also needs hover_ready or a press. A
// press elsewhere changes nothing. The held case lies at 1457, 87, outside the drawn box of 1464
// to 1568 by 23 to 63, so the area that reacts is larger than the box.
TEST_F(HudTest, PauseButtonLooks) {
    FakeResources::reset();
    bake_hud_labels();
    struct Case {
        const char* what;
        float x, y;
        int32_t down, hover;
        int32_t commands_before_label;  // the box: a rect and four lines
        float box_alpha;
        float label_r, label_b;
    };
    const Case cases[] = {
        {"idle", 1500.0f, 40.0f, 0, 0, 0, 0.0f, 0.88f, 0.8f},
        {"away", 100.0f, 400.0f, 1, 1, 0, 0.0f, 0.88f, 0.8f},
        {"hover", 1500.0f, 40.0f, 0, 1, 5, 0.42f, 0.96f, 0.72f},
        {"held", 1457.0f, 87.0f, 1, 0, 5, 0.68f, 1.0f, 0.78f},
    };
    for (const Case& c : cases) {
        app_input_x = c.x;
        app_input_y = c.y;
        app_input_down = c.down;
        app_ui_hover_ready = c.hover;
        const auto frame = capture(draw_hud);
        // Turns the pointer from label_at into an index, so the commands before the label can be
        // reached. If the label is missing, the loop runs to the end and the assertion after it
        // fails.
        size_t at = 0;
        while (at < frame.size() && label_at(frame, 1478.0f, 31.0f) != &frame[at]) ++at;
        ASSERT_LT(at, frame.size()) << c.what;
        EXPECT_EQ(bits(frame[at].f[2]), bits(c.label_r)) << c.what;
        EXPECT_EQ(bits(frame[at].f[4]), bits(c.label_b)) << c.what;
        if (c.commands_before_label == 0) {
            // The box ends in a line, so anything but a line just before the label means that no
            // box was drawn.
            EXPECT_NE(frame[at - 1].kind, ORDER_LINE) << c.what;
            continue;
        }
        // The rect and its four lines come directly before the label, which places the rect five
        // back and the right edge, at 1464 + 104 = 1568, one back.
        const DrawnCommand& box = frame[at - 5];
        EXPECT_EQ(box.kind, ORDER_RECT) << c.what;
        EXPECT_EQ(bits(box.f[7]), bits(c.box_alpha)) << c.what;
        expect_floats(box, ORDER_RECT, {1464.0f, 23.0f, 104.0f, 40.0f}, c.what);
        expect_floats(frame[at - 1], ORDER_LINE, {1568.0f, 23.0f, 1568.0f, 63.0f}, c.what);
    }
}

TEST_F(HudTest, TutorialToastOnlyWhilePlaying) {
    // Each hint gets its own width, so a toast centred with the width of another hint would land
    // at a wrong x. Hint 1 is 110 wide and starts at 540 + 410 / 2 = 745.
    for (int32_t h = 0; h < 9; ++h) app_render_hint_text_widths[h] = 100.0f + 10.0f * static_cast<float>(h);
    struct Case {
        const char* what;
        int32_t screen, toast, tutorial, hint;
        std::string text;  // empty: no toast
        float x;
    };
    // A toast count of 1 still shows and 0 does not. Hint 0 is no gap: it has its own default text
    // and width.
    const Case cases[] = {
        {"hint 1", UiScreen::playing, 90, 1, 1, "STAND ON THE PLATE TO OPEN THE GATE", 540.0f + (520.0f - 110.0f) / 2.0f},
        {"hint 8", UiScreen::playing, 1, 1, 8, "SKITTISH SHEEP BOLT EARLY - KEEP BACK", 540.0f + (520.0f - 180.0f) / 2.0f},
        {"no hint", UiScreen::playing, 90, 1, 0, "KEEP THE DOG BEHIND THE FLOCK", 540.0f + (520.0f - 100.0f) / 2.0f},
        {"toast over", UiScreen::playing, 0, 1, 1, "", 0.0f},
        {"tips off", UiScreen::playing, 90, 0, 1, "", 0.0f},
        {"paused", UiScreen::paused, 90, 1, 1, "", 0.0f},
        {"results", UiScreen::results, 90, 1, 1, "", 0.0f},
    };
    for (const Case& c : cases) {
        app_ui_screen = c.screen;
        app_ui_toast = c.toast;
        app_ui_tutorial = c.tutorial;
        app_world_level_index = 3;
        app_levels_hint[3] = c.hint;
        const auto frame = capture(draw_hud);
        const DrawnCommand& last = frame.back();
        if (c.text.empty()) {
            for (const DrawnCommand& d : frame) {
                // 654 is the top of the toast's box and 660 the height of its text, so no command
                // may start at either.
                EXPECT_FALSE(bits(d.f[1]) == bits(654.0f) || bits(d.f[1]) == bits(660.0f)) << c.what;
            }
            continue;
        }
        EXPECT_EQ(last.text, c.text) << c.what;
        EXPECT_EQ(last.font, kBodyFontSize);
        expect_floats(last, ORDER_TEXT, {c.x, 660.0f, 0.92f, 0.84f, 0.6f, 1.0f}, c.what);
        // The toast closes the frame as rect, two lines and text, hence the offsets from the end;
        // the second line is the lower edge at 654 + 30 = 684.
        expect_floats(frame[frame.size() - 4], ORDER_RECT, {540.0f, 654.0f, 520.0f, 30.0f, 0.025f, 0.055f, 0.05f, 0.34f}, c.what);
        expect_floats(frame[frame.size() - 2], ORDER_LINE, {540.0f, 684.0f, 1060.0f, 684.0f, 0.88f, 0.7f, 0.36f, 0.18f}, c.what);
    }
}

TEST(HudLineTables, ARecordBeyondTheTableStopsTheGame) {
    // The panel has 8 lines, so record 8 is the first past its end; the time icon has 10, so
    // drawing 11 is one too many. EXPECT_DEATH runs the call in a child process, and the empty
    // pattern accepts any message.
    EXPECT_DEATH(set_line_record(hud_panel_line_table(), 8, 0, 0, 1, 1, 1, 1, 1, 1), "");
    EXPECT_DEATH(draw_line_table(hud_time_icon_table(), 11), "");
}

}  // namespace
