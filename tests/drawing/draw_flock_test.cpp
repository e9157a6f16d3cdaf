/*
 * Checks the drawing of sheep, dog, off-screen guides and bark button by building a small world,
 * drawing it into a command frame and reading that frame back. The put_ helpers and the app_
 * globals set the scene, restart_frame drops what an earlier case drew, and frame_commands decodes
 * the result in painter's order. The tests then compare the letters from kinds, the render
 * counters and exact float values. Draw calls append to the open frame, so looped cases restart it
 * after setting their globals and before drawing.
 */
#include "game/drawing/draw_flock.h"

#include <gtest/gtest.h>

#include "tests/drawing/draw_test_support.h"

namespace {

using namespace draw_test;

// Inherits its setup from DrawTest, so a test starts with reset globals and a frame already open.
class DrawFlockTest : public DrawTest {};

struct SheepSpec {
    float x, y;
    int32_t settled, tag;
};

struct FlockCase {
    const char* name;
    bool sprite;
    int32_t goals;
    std::vector<SheepSpec> sheep;
    // drawn counts the sheep in view, settled or not; run is the number of sprites in the first
    // sprite run, 0 when there is none.
    int32_t drawn, run;
    const char* kinds;
};

// A settled sheep is a single rect, while a free sheep puts down a shadow and adds its sprite to
// one run shared by the flock. In the first case the sheep at x 2000 is outside the 1600 px view;
// two shadows and one settled rect give RRR, and the two free sprites give S. With several goals a
// tag marker adds one rect per free sheep, so two sheep give RRRR before the run.
TEST_F(DrawFlockTest, FlockCountersAndPasses) {
    const FlockCase cases[] = {
        {"three visible, one settled", true, 1,
         {{300, 300, 0, 0}, {340, 300, 1, 0}, {380, 300, 0, 0}, {2000, 300, 0, 0}}, 3, 2,
         // shadow, settled sheep, shadow, then the run
         "RRRS"},
        {"several goals add tag markers", true, 2,
         {{300, 300, 0, 1}, {340, 300, 0, 2}}, 2, 2, "RRRRS"},
        {"24 px beyond the edge still counts", true, 1,
         {{-24, 300, 0, 0}, {1624, 300, 0, 0}, {300, 744, 0, 0}, {300, 745, 0, 0}}, 3, 3, "RRRS"},
        {"all settled: no run", true, 2, {{300, 300, 1, 0}, {340, 300, 1, 1}}, 2, 0, "RR"},
        {"fallback art, one goal", false, 1, {{300, 300, 0, 0}}, 1, 0, "RRRR"},
        {"fallback art with a tag band", false, 3, {{300, 300, 0, 1}}, 1, 0, "RRRRR"},
        {"no sheep", true, 1, {}, 0, 0, ""},
    };
    for (const FlockCase& c : cases) {
        SCOPED_TRACE(c.name);
        state_globals_reset();
        app_resources_sheep_sprite_sprite_ref = c.sprite ? 21 : 0;
        app_world_goal_count = c.goals;
        for (const SheepSpec& s : c.sheep) put_sheep(s.x, s.y, s.settled, s.tag);
        restart_frame();
        draw_sheep();
        const auto cmds = frame_commands();
        EXPECT_EQ(app_render_sheep_drawn, c.drawn);
        EXPECT_EQ(kinds(cmds), c.kinds);
        const auto runs = only(cmds, kRun);
        // A frame without a run counts as 0, which lets the rect art, all-settled and empty cases
        // share this check.
        EXPECT_EQ(runs.empty() ? 0 : static_cast<int32_t>(runs[0].sprites.size()), c.run);
    }
}

TEST_F(DrawFlockTest, SheepSpritesFaceAndStepInTurn) {
    app_resources_sheep_sprite_sprite_ref = 21;
    app_resources_sheep_walk_1_sprite_ref = 22;
    app_resources_sheep_walk_2_sprite_ref = 23;
    // The camera stands at x 100, so screen positions differ from world positions and a missing
    // camera offset would show.
    set_field(3000, 720, 100, 0);
    const int32_t a = put_sheep(300, 300);
    const int32_t b = put_sheep(340, 300);
    const int32_t idle = put_sheep(380, 300);
    app_world_sheep_vx[a] = 0.5f;
    app_world_sheep_vx[b] = 0.5f;
    // Just under the walking speed of 0.5, so this sheep keeps the idle sprite at every tick.
    app_world_sheep_vx[idle] = 0.49f;
    app_world_sheep_facing[a] = 4;
    app_world_sheep_facing[b] = 15;
    struct Step {
        int32_t tick, a, b;
    };
    // The walk frame changes every 6 ticks and neighbours start on opposite frames. The values fit
    // (tick / 6 + index) % 2: at tick 6 sheep 0 gets 1, the second frame (23), and sheep 1 gets 2
    // % 2 = 0, the first (22).
    const Step steps[] = {{0, 22, 23}, {5, 22, 23}, {6, 23, 22}, {11, 23, 22}, {12, 22, 23}};
    for (const Step& s : steps) {
        app_world_tick = s.tick;
        restart_frame();
        draw_sheep();
        const auto runs = only(frame_commands(), kRun);
        ASSERT_EQ(runs.size(), 1u);
        const auto& sprites = runs[0].sprites;
        ASSERT_EQ(sprites.size(), 3u);
        EXPECT_EQ(sprites[0].handle, s.a) << "tick " << s.tick;
        EXPECT_EQ(sprites[1].handle, s.b) << "tick " << s.tick;
        EXPECT_EQ(sprites[2].handle, 21);
    }
    // The frame of the last step is still open, so this reads sheep b as drawn at tick 12.
    const auto sprite = only(frame_commands(), kRun)[0].sprites[1];
    EXPECT_EQ(sprite.colour, 0xFFFFFFFFu);
    // x, y, w, h, source 0 0 0 0, origin 12 18, scale 1 1, rotation.
    const float want[13] = {228, 282, 24, 36, 0, 0, 0, 0, 12, 18, 1, 1, 337.5f};
    for (int k = 0; k < 13; ++k) EXPECT_EQ(bits(sprite.f[k]), bits(want[k])) << k;

    // Without the idle sprite every sheep gets the rect art.
    app_resources_sheep_sprite_sprite_ref = 0;
    restart_frame();
    draw_sheep();
    EXPECT_TRUE(only(frame_commands(), kRun).empty());
}

// When the sprite buffers cannot take the flock, its sprites are dropped
// whole; shadows and the rest of the frame still draw.
TEST_F(DrawFlockTest, RefusedRunDropsTheWholeFlock) {
    app_resources_sheep_sprite_sprite_ref = 21;
    put_sheep(300, 300);
    put_sheep(340, 300);
    // Use up all but one instance with a single run.
    ASSERT_GT(gfx_sprite_writer_begin(4095, -1, 0, 0, 0, 0, 0), 0);
    // The flock needs two instances but only one stays free, so its run has to be refused as a
    // whole.
    for (int32_t i = 0; i < 4095; ++i) {
        gfx_sprite_writer_add(gfx_sprite_writer_token, 1, -1, 0, 0, 0, 1, 1, 0, 0, 0, 0, 0, 0, 1, 1, 0);
    }
    ASSERT_EQ(gfx_sprite_writer_commit(gfx_sprite_writer_token, 4095), 1);
    draw_sheep();
    // S is the filler run and RR the two shadows. The drawn counter still says 2, because it
    // counts sheep in view and not sprites that reached the buffer.
    EXPECT_EQ(kinds(frame_commands()), "SRR");
    EXPECT_EQ(app_render_sheep_drawn, 2);
    EXPECT_EQ(header(4), 4095);
    // Both tokens must be back at 0: a refused run leaves no writer open that could spoil the end
    // of the frame.
    EXPECT_EQ(sheep_sprite_writer_token, 0);
    EXPECT_EQ(gfx_sprite_writer_token, 0);
    EXPECT_EQ(gfx_frame_end(0), 0);
    EXPECT_EQ(header(2) & 2, 2);  // the frame itself is still complete
}

// A marker is two rects, so three marked sheep give six commands. The odd indices are the upper
// rects, centred on the sheep: 8 px wide for the ram (300 - 4 = 296), 6 for the stubborn one and 4
// for the skittish one.
TEST_F(DrawFlockTest, TemperMarkersOnlyOnFreeVisibleSheep) {
    put_sheep(300, 300, 0, 0, 1);   // ram
    put_sheep(340, 300, 0, 0, 2);   // stubborn
    put_sheep(380, 300, 0, 0, 3);   // skittish
    put_sheep(420, 300, 1, 0, 1);   // settled ram: no marker
    put_sheep(460, 300, 0, 0, 0);   // normal: no marker
    put_sheep(5000, 300, 0, 0, 1);  // out of view
    draw_temper_markers();
    const auto cmds = frame_commands();
    ASSERT_EQ(kinds(cmds), "RRRRRR");
    expect_floats(cmds[1], {296, 296, 8, 8, 0.98f, 0.8f, 0.24f, 1});
    expect_floats(cmds[3], {337, 297, 6, 6, 0.72f, 0.24f, 0.18f, 1});
    expect_floats(cmds[5], {378, 298, 4, 4, 0.62f, 0.88f, 1, 1});
}

// Frame 0 means standing. While moving, the sheep cycles through 1 and 2 and the dog through 1 to
// 3, with 6 ticks per frame. Tick -7 divides to -1, which has to wrap to the last frame: 2 for the
// sheep, 3 for the dog. At the largest tick the index must be added after the division, since
// adding to the tick itself could overflow.
TEST_F(DrawFlockTest, AnimationFrames) {
    struct Case {
        float vx, vy;
        int32_t tick, index, sheep, dog;
    };
    const Case cases[] = {
        {0.5f, 0, 0, 0, 1, 1},      // speed squared 0.25 walks
        {0, -0.5f, 0, 0, 1, 1},
        {0.4999f, 0, 0, 0, 0, 0},   // just below stands
        {0.5f, 0, 6, 0, 2, 2},
        {0.5f, 0, 6, 1, 1, 2},
        {0.5f, 0, 12, 0, 1, 3},
        {0.5f, 0, 18, 0, 2, 1},
        {0.5f, 0, -7, 0, 2, 3},            // restored negative ticks stay in range
        {0.5f, 0, 2147483647, 499, 1, 1},  // and so does the top of the range
    };
    for (const Case& c : cases) {
        EXPECT_EQ(sheep_walk_frame(c.vx, c.vy, c.tick, c.index), c.sheep) << c.tick << " " << c.index;
        EXPECT_EQ(dog_run_frame(c.vx, c.vy, c.tick), c.dog) << c.tick;
    }
}

TEST_F(DrawFlockTest, DogWithTargetWaveAndFrames) {
    app_world_dog_x = 400;
    app_world_dog_y = 300;
    app_world_dog_heading = 271.9f;
    app_world_dog_target_active = 1;
    app_world_dog_target_x = 600;
    app_world_dog_target_y = 500;
    app_world_dog_bark_ticks = 20;
    draw_dog();
    auto cmds = frame_commands();
    // Cross, octagon, shadow, fallback body of four rects.
    ASSERT_EQ(kinds(cmds), "LL" "LLLLLLLL" "R" "RRRR");
    expect_floats(cmds[0], {591, 500, 609, 500, 0.98f, 0.84f, 0.35f, 0.75f});
    // At 20 ticks left the wave is half way: radius 177.5, alpha 0.55.
    expect_floats(cmds[2], {577.5f, 300});
    EXPECT_EQ(bits(cmds[2].f[7]), bits(0.85f - 0.6f * 0.5f));
    // The eighth side starts 45 degrees before the first point and ends on it, which closes the
    // octagon.
    expect_floats(cmds[9], {400 + 0.7071f * 177.5f, 300 - 0.7071f * 177.5f, 577.5f, 300});

    app_world_dog_bark_ticks = 40;
    app_world_dog_target_active = 0;
    restart_frame();
    draw_bark_wave();
    cmds = frame_commands();
    ASSERT_EQ(cmds.size(), 8u);
    // With 40 ticks left the radius is 40. Together with 177.5 at 20 ticks this fits 40 + 275 * (1
    // - ticks / 40).
    expect_floats(cmds[0], {440, 300});
    EXPECT_EQ(bits(cmds[0].f[7]), bits(0.85f));

    // Sprites: idle while still, a running frame while moving, the idle
    // sprite when that frame is missing; heading cut to whole degrees.
    app_world_dog_bark_ticks = 0;
    app_resources_dog_sprite_sprite_ref = 30;
    app_resources_dog_run_2_sprite_ref = 32;
    struct Frame {
        float vx;
        int32_t tick, handle;
    };
    // Only run frame 2 has art. Moving at tick 0 asks for frame 1 and at tick 12 for frame 3, so
    // both fall back to the idle sprite 30; tick 6 asks for frame 2 and gets 32.
    const Frame frames[] = {{0, 6, 30}, {1, 0, 30}, {1, 6, 32}, {1, 12, 30}};
    for (const Frame& f : frames) {
        app_world_dog_vx = f.vx;
        app_world_tick = f.tick;
        restart_frame();
        draw_dog();
        cmds = frame_commands();
        ASSERT_EQ(kinds(cmds), "RS");
        const SpriteInstance& dog = cmds[1].sprites.at(0);
        EXPECT_EQ(dog.handle, f.handle) << f.tick;
        expect_box(dog, 380, 270, 40, 60);
        EXPECT_EQ(bits(dog.f[12]), bits(271.0f));
    }
}

struct GuideCase {
    const char* name;
    float goal_x, goal_y;
    int32_t phase;
    std::vector<SheepSpec> sheep;
    int32_t goal_guides, flock_guides;
    float marker_x, marker_y;  // of the first marker
};

// A marker sits 34 px inside the view edge: the goal's centre is x 500 + 75 = 575, and y is held
// at 720 - 34 = 686. The flock marker aims at the mean of the free sheep, here (-300, 400), held
// at x 34. Counting the settled sheep would move the mean to x 100, in view, and no marker would
// appear.
TEST_F(DrawFlockTest, OffscreenGuidesPointToGoalsAndFlock) {
    const GuideCase cases[] = {
        {"goal below the view", 500, 1200, 0, {{300, 300, 0, 0}}, 1, 0, 575, 686},
        {"secured goal is never marked", 500, 1200, 2, {{300, 300, 0, 0}}, 0, 0, 0, 0},
        {"goal in view", 500, 300, 0, {{300, 300, 0, 0}}, 0, 0, 0, 0},
        {"flock off to the left", 500, 300, 0, {{-400, 300, 0, 0}, {-200, 500, 0, 0}, {900, 400, 1, 0}}, 0, 1, 34,
         400},
        {"settled sheep do not count", 500, 300, 0, {{5000, 300, 1, 0}}, 0, 0, 0, 0},
    };
    for (const GuideCase& c : cases) {
        SCOPED_TRACE(c.name);
        state_globals_reset();
        set_field(3000, 2000, 0, 0);
        put_goal_in_phase(c.goal_x, c.goal_y, 150, 156, 0, c.phase);
        for (const SheepSpec& s : c.sheep) put_sheep(s.x, s.y, s.settled, s.tag);
        restart_frame();
        draw_offscreen_guides();
        EXPECT_EQ(app_render_goal_guides_drawn, c.goal_guides);
        EXPECT_EQ(app_render_flock_guides_drawn, c.flock_guides);
        const auto cmds = frame_commands();
        const int32_t markers = c.goal_guides + c.flock_guides;
        // One marker is a rect and two lines; the string allows for a single marker, so a case may
        // expect at most one.
        ASSERT_EQ(kinds(cmds), std::string(markers > 0 ? "RLL" : ""));
        if (markers == 0) continue;
        expect_floats(cmds[0], {c.marker_x - 8, c.marker_y - 8, 16, 16});
    }
}

struct BarkCase {
    const char* name;
    int32_t screen, bark_ok, cooldown;
    const char* kinds;
    float bar;
};

// The bar grows as the cooldown runs out: 150 of 300 ticks left gives 69 px, half of 138. At 300
// it is 0 px wide but still recorded as a rect.
TEST_F(DrawFlockTest, BarkButtonOnlyWhilePlayingACourseThatBarks) {
    const BarkCase cases[] = {
        {"ready", 4, 1, 0, "RLLT", 0},
        {"cooling down", 4, 1, 150, "RLLRT", 69},
        {"just barked", 4, 1, 300, "RLLRT", 0},
        {"course without barking", 4, 0, 0, "", 0},
        {"paused", 5, 1, 0, "", 0},
    };
    for (const BarkCase& c : cases) {
        SCOPED_TRACE(c.name);
        app_render_font = 1;
        app_ui_screen = c.screen;
        app_world_bark_ok = c.bark_ok;
        app_world_dog_bark_cooldown = c.cooldown;
        restart_frame();
        draw_bark_button();
        const auto cmds = frame_commands();
        ASSERT_EQ(kinds(cmds), c.kinds);
        if (cmds.empty()) continue;
        EXPECT_EQ(cmds.back().text, "BARK [SPACE]");
        // The bar comes before the label, so while cooling down the text moves from index 3 to 4;
        // it also sits 2 px higher and turns grey.
        if (c.cooldown > 0) {
            expect_floats(cmds[3], {30, 684, c.bar, 3});
            expect_floats(cmds[4], {38, 659, 0.55f, 0.55f, 0.5f, 1});
        } else {
            expect_floats(cmds[3], {38, 661, 0.98f, 0.9f, 0.62f, 1});
        }
    }
}

}  // namespace
