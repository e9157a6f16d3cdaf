// The game's start-up and its staged loading: fonts, labels and widths from
// app_main, the progress fallbacks, one sprite per tick with the HUD digit
// sheet last, and the screen that loading hands over to.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "game/screens/asset_loading.h"
#include "game/screens/input.h"
#include "game/world/world_model.h"
#include "tests/screens/screens_test_support.h"

namespace {

using namespace screens_test;

// Runs main_entry and then single frames against fake resources, and reads the results from the
// app's globals. FakeResources both steers a test, through the fonts and sprites it is told to
// miss, and records the labels, sprite paths and sizes asked for. What a test wants missing or
// stored has to be set before main_entry or the load that it should affect. Some tests skip the
// start-up and call a single function on the globals directly.
class AppEntriesTest : public ScreensTest {};

TEST_F(AppEntriesTest, MainLoadsFontsBakesLabelsAndMeasuresTexts) {
    ASSERT_EQ(main_entry(), 0);
    // The fake's font handles equal the font sizes, so each line also shows which size was asked
    // for.
    EXPECT_EQ(app_render_font, 18);
    EXPECT_EQ(app_render_heading_font, 24);
    EXPECT_EQ(app_render_title_font, 60);
    EXPECT_EQ(app_render_menu_wordmark_font, 110);
    EXPECT_EQ(app_render_menu_primary_font, 32);
    EXPECT_EQ(app_render_loading_wordmark_font, 100);
    const std::vector<std::string> labels = {"LEVEL", " OF 30", "DELIVERED", " OF ", "TIME", "SEC", "STRESS",
                                             "II  PAUSE"};
    // Comparing whole vectors checks the order and the number of labels as well, and the blanks
    // inside them.
    EXPECT_EQ(FakeResources::labels, labels);
    EXPECT_EQ(app_resources_hud_pause_label_font, 24);
    EXPECT_EQ(app_resources_hud_pause_label_handle, 1);
    EXPECT_EQ(bits(app_resources_hud_pause_label_width), bits(40.0f));
    // The fake fonts measure 10 px a byte; blanks count.
    EXPECT_EQ(bits(app_render_pause_hint_text_width), bits(220.0f));
    EXPECT_EQ(bits(app_render_results_hint_text_width), bits(230.0f));
    EXPECT_EQ(bits(app_render_tutorial_toast_text_width), bits(290.0f));
    // At 10 px a byte, 290 stands for a text of 29 bytes and 410 for one of 41.
    EXPECT_EQ(bits(app_render_hint_text_widths[0]), bits(290.0f));
    EXPECT_EQ(bits(app_render_hint_text_widths[3]), bits(410.0f));
    EXPECT_EQ(bits(app_render_hint_text_widths[8]), bits(370.0f));
    EXPECT_EQ(bits(app_render_menu_wordmark_text_width), bits(70.0f));
    // Start-up loads no sprites itself: it leaves the stage at 0, and the frames that follow do
    // the loading.
    EXPECT_EQ(app_render_asset_stage, 0);
    EXPECT_EQ(app_ui_screen, UiScreen::loading);
}

TEST_F(AppEntriesTest, MissingFontsLeaveHandlesAndWidthsAtZero) {
    // Body and heading font are taken away but the title font stays, so the three widths at the
    // end show that each depends on its own font.
    FakeResources::missing_font_sizes = {18, 24};
    ASSERT_EQ(main_entry(), 0);
    EXPECT_EQ(app_render_font, 0);
    EXPECT_EQ(app_render_heading_font, 0);
    EXPECT_EQ(app_render_title_font, 60);
    EXPECT_TRUE(FakeResources::labels.empty());  // no heading font: nothing baked
    EXPECT_EQ(app_resources_hud_level_label_handle, 0);
    EXPECT_EQ(bits(app_render_pause_hint_text_width), bits(0.0f));  // body
    EXPECT_EQ(bits(app_render_back_text_width), bits(0.0f));        // heading
    // This 60 is six bytes at 10 px; that it equals the title font's size is a coincidence.
    EXPECT_EQ(bits(app_render_pause_title_text_width), bits(60.0f)); // title
}

TEST_F(AppEntriesTest, OneSpritePerTickThenTheDigitSheet) {
    // The fake records a path even when the load fails, so the missing sheep, seventh in the
    // order, still counts in the totals below and must not hold up the sprites after it.
    FakeResources::missing_sprites = {"/assets/generated/sheep.png"};
    ASSERT_EQ(main_entry(), 0);
    HostFrameScript idle;
    idle.pointer_count = 0;
    // Twenty frames load stages 0 to 19 and stay on the loading screen; the 21st loads the digit
    // sheet and leaves for the menu in the same frame.
    for (int32_t t = 1; t <= 20; ++t) {
        frame(idle);
        ASSERT_EQ(FakeResources::sprite_paths.size(), static_cast<size_t>(t));
        EXPECT_EQ(app_ui_screen, UiScreen::loading);
    }
    frame(idle);
    EXPECT_EQ(app_ui_screen, UiScreen::menu);
    frame(idle);  // nothing more is loaded after the last stage
    // An ASSERT rather than an EXPECT, as the loop below indexes 21 entries and would read past
    // the end of a shorter vector.
    ASSERT_EQ(FakeResources::sprite_paths.size(), 21u);

    const std::pair<const char*, std::pair<int32_t, int32_t>> want[21] = {
        {"/assets/generated/title-aerial-20x9.png", {1600, 720}},
        {"/assets/generated/pasture-seamless-tile-v4.png", {1254, 1254}},
        {"/assets/generated/dog.png", {40, 60}},
        {"/assets/generated/dog-run-1.png", {40, 60}},
        {"/assets/generated/dog-run-2.png", {40, 60}},
        {"/assets/generated/dog-run-3.png", {40, 60}},
        {"/assets/generated/sheep.png", {24, 36}},
        {"/assets/generated/sheep-walk-1.png", {24, 36}},
        {"/assets/generated/sheep-walk-2.png", {24, 36}},
        {"/assets/generated/wear-grazing-patch-v2.png", {260, 140}},
        {"/assets/generated/wear-hoof-track.png", {180, 64}},
        {"/assets/generated/fence-timber-rail.png", {128, 32}},
        {"/assets/generated/fence-timber-post.png", {32, 32}},
        {"/assets/generated/fence-timber-gate.png", {64, 32}},
        {"/assets/generated/obstacle-hay-bales-v1.png", {128, 96}},
        {"/assets/generated/obstacle-fieldstone-v1.png", {128, 96}},
        {"/assets/generated/obstacle-water-trough-v1.png", {128, 72}},
        {"/assets/generated/obstacle-timber-stack-v1.png", {128, 72}},
        {"/assets/generated/title-sheep-ornament.png", {64, 64}},
        {"/assets/generated/hud-chrome.svg", {1600, 92}},
        {"/assets/generated/hud-digits.svg", {220, 72}},
    };
    for (int32_t s = 0; s < 21; ++s) {
        EXPECT_EQ(FakeResources::sprite_paths[s], want[s].first) << s;
        EXPECT_EQ(FakeResources::sprite_sizes[s], want[s].second) << s;
    }
    // Handles are load order + 1; the missing sheep stays empty.
    EXPECT_EQ(app_resources_title_art_sprite_ref, 1);
    EXPECT_EQ(app_resources_sheep_sprite_sprite_ref, 0);
    // The sheep's failed load still used up handle 7, so the next sprite gets 8.
    EXPECT_EQ(app_resources_sheep_walk_1_sprite_ref, 8);
    EXPECT_EQ(app_resources_hud_chrome_sprite_ref, 20);
    EXPECT_EQ(app_resources_hud_chrome_width, 1600);
    EXPECT_EQ(app_resources_hud_chrome_height, 92);
    EXPECT_EQ(app_resources_hud_digits_sprite_ref, 21);
    EXPECT_EQ(app_resources_hud_digits_width, 220);
    EXPECT_EQ(app_resources_hud_digits_height, 72);
    // The grid must cover the sheet exactly: 11 columns of 20 px make 220, 2 rows of 36 px make
    // 72.
    EXPECT_EQ(app_resources_hud_digits_columns, 11);
    EXPECT_EQ(app_resources_hud_digits_rows, 2);
    EXPECT_EQ(app_resources_hud_digits_cell_width, 20);
    EXPECT_EQ(app_resources_hud_digits_cell_height, 36);
    EXPECT_TRUE(resource_has_sprite(name_key("app.resources.hud_digits")));
    EXPECT_FALSE(resource_has_sprite(name_key("app.resources.sheep_sprite")));
}

TEST_F(AppEntriesTest, NoDisplayEndsLoadingAtOnceWithNothingLoaded) {
    ASSERT_EQ(main_entry(), 0);
    HostFrameScript s;
    s.pointer_count = 0;
    s.display_ready = false;
    frame(s);
    EXPECT_EQ(app_ui_screen, UiScreen::menu);
    // The stage jumps from 0 to 21, one past the last stage index of 20, which is what marks the
    // loading as finished.
    EXPECT_EQ(app_render_asset_stage, 21);
    EXPECT_TRUE(FakeResources::sprite_paths.empty());
    // A second frame shows that the skipped stages are not taken up later.
    frame(s);
    EXPECT_TRUE(FakeResources::sprite_paths.empty());
}

TEST_F(AppEntriesTest, FirstScreenAfterLoading) {
    struct Case {
        int32_t stars0, unlocked, screen;
    };
    // The course list needs both a star on the first course and a second course unlocked. {1, 1}
    // and {0, 2} meet one condition each and still go to the menu.
    const Case cases[] = {{0, 1, UiScreen::menu}, {1, 1, UiScreen::menu}, {0, 2, UiScreen::menu},
                          {1, 2, UiScreen::courses}, {3, 30, UiScreen::courses}};
    for (const Case& c : cases) {
        app_progress_stars[0] = c.stars0;
        app_progress_unlocked = c.unlocked;
        EXPECT_EQ(first_screen_after_loading(), c.screen) << c.stars0 << " " << c.unlocked;
    }
}

TEST_F(AppEntriesTest, SpriteSheetRefusesEmptyAndOverflowingGrids) {
    const NameKey record = name_key("app.resources.hud_digits");
    const NameKey path = name_key("/assets/generated/hud-digits.svg");
    struct Case {
        int32_t columns, rows, cell_w, cell_h;
    };
    // The first four rows each spoil one argument with a zero or a negative. The others are
    // positive but their products leave int32: 65536 x 65536 is 2^32, 2 x 2^30 is 2^31, one more
    // than the largest int32, and 3 x 2^30 is larger still.
    const Case refused[] = {
        {0, 2, 20, 36},         {11, -1, 20, 36},   {11, 2, 0, 36},          {11, 2, 20, -36},
        {65536, 65536, 1, 1},   // columns x rows overflows
        {2, 1, 1 << 30, 1},     // columns x cell width overflows
        {1, 3, 1, 1 << 30},     // rows x cell height overflows
    };
    for (const Case& c : refused) {
        EXPECT_FALSE(load_sprite_sheet(record, -1, 0, path, c.columns, c.rows, c.cell_w, c.cell_h)) << c.columns;
    }
    // No path was recorded, so the grid is checked before the sprite is asked for.
    EXPECT_TRUE(FakeResources::sprite_paths.empty());
    EXPECT_EQ(app_resources_hud_digits_columns, 0);

    // A failed load stores no grid either.
    FakeResources::all_sprites_missing = true;
    EXPECT_FALSE(load_sprite_sheet(record, -1, 0, path, 11, 2, 20, 36));
    EXPECT_EQ(app_resources_hud_digits_columns, 0);
    FakeResources::all_sprites_missing = false;
    // A grid unlike the game's own 11 by 2 shows that the values come from the arguments: the
    // sprite is requested at 4 x 10 = 40 by 3 x 12 = 36.
    EXPECT_TRUE(load_sprite_sheet(record, -1, 0, path, 4, 3, 10, 12));
    EXPECT_EQ(FakeResources::sprite_sizes.back(), std::make_pair(40, 36));
    EXPECT_EQ(app_resources_hud_digits_columns, 4);
    EXPECT_EQ(app_resources_hud_digits_cell_height, 12);
}

TEST_F(AppEntriesTest, ProgressFallsBackToTheOlderKeysAndThenToAFreshRecord) {
    // The older keys hold one number per file, with the course index in the name. They are written
    // before main_entry, which reads them.
    prefs_.write("unlocked.i32", "2\n");
    prefs_.write("stars-00.i32", "3\n");
    prefs_.write("best-00.i32", "777\n");
    ASSERT_EQ(main_entry(), 0);
    EXPECT_EQ(app_progress_unlocked, 2);
    EXPECT_EQ(app_progress_stars[0], 3);
    EXPECT_EQ(app_progress_best[0], 777);
    EXPECT_EQ(app_progress_generation, 1);
    EXPECT_TRUE(prefs_.exists("progress-a.ascii"));  // the import is saved

    // Inconsistent older keys (course 2 starred with 2 open) import nothing.
    prefs_.remove("progress-a.ascii");
    // The record and its commit file both go, so that the relaunch has to turn to the older keys
    // again.
    prefs_.remove("progress-a-commit.i32");
    // unlocked.i32 still holds 2, which opens only courses 0 and 1, so a star on course 2
    // contradicts it.
    prefs_.write("stars-02.i32", "1\n");
    prefs_.write("best-02.i32", "100\n");
    relaunch();
    EXPECT_EQ(app_progress_unlocked, 1);
    // Course 0's three stars are consistent in themselves but are dropped too: the import takes
    // all of the keys or none.
    EXPECT_EQ(app_progress_stars[0], 0);
    EXPECT_EQ(app_progress_stars[2], 0);
    EXPECT_EQ(app_progress_generation, 0);
}

TEST_F(AppEntriesTest, HoverNeedsOneMovingPointerWithoutButtons) {
    ASSERT_EQ(main_entry(), 0);
    finish_loading();
    struct Case {
        int32_t pointers;
        float dx;
        bool down, went_up;
        int32_t hover;
    };
    // Each row continues from the one before it.
    const Case cases[] = {
        {1, 0.0f, false, false, 0},  // no movement: as it was
        {1, 2.0f, false, false, 1},  // moved
        {1, 0.0f, false, false, 1},  // still: kept
        {0, 0.0f, false, false, 1},  // no pointer: kept
        {2, 3.0f, false, false, 0},  // two pointers
        {1, 3.0f, false, false, 1},
        {1, 3.0f, true, false, 0},   // held
        {1, 3.0f, false, true, 0},   // released
    };
    // Stillness keeps the flag, while movement sets it or clears it. The sixth row raises it again
    // so that the held button has something to clear; the last row starts from 0 and shows that a
    // release does not raise it.
    for (const Case& c : cases) {
        HostFrameScript s;
        s.pointer_count = c.pointers;
        s.x = 100.0f + c.dx, s.y = 700.0f;
        s.dx = c.dx;
        s.down = c.down, s.went_up = c.went_up;
        frame(s);
        EXPECT_EQ(app_ui_hover_ready, c.hover) << c.pointers << " " << c.dx;
    }
    // Without a pointer the position keeps its last value.
    HostFrameScript s;
    s.x = 321.0f, s.y = 123.0f;
    frame(s);
    // The script now offers 5, 5 with no pointer, which a frame that copied the position
    // regardless would take over.
    s.pointer_count = 0;
    s.x = 5.0f, s.y = 5.0f;
    frame(s);
    EXPECT_EQ(bits(app_input_x), bits(321.0f));
    EXPECT_EQ(bits(app_input_y), bits(123.0f));
    EXPECT_EQ(app_input_down, 0);
}

}  // namespace
