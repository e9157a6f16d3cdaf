/*
 * Checks how ground surfaces, obstacles and cart tracks turn into draw commands. A test places one
 * or two objects with put_surface or put_obstacle, draws them into the open frame and compares the
 * decoded commands by kind, position and size. Looped cases first reset the globals, then place
 * the object and restart the frame, so neither the world nor the commands of an earlier case leak
 * in.
 */
#include "game/drawing/draw_obstacles.h"

#include <gtest/gtest.h>

#include "tests/drawing/draw_test_support.h"

namespace {

using namespace draw_test;

class DrawObstaclesTest : public DrawTest {};

struct SlopeCase {
    const char* name;
    float w, h, push_x, push_y;
    // Expected number of arrows, columns times rows; an arrow is three lines.
    int32_t arrows;
};

// The counts fit 60 px cells: 900 by 700 would give 15 by 11 arrows and is capped at 14 by 10. The
// huge size needs the cap before the conversion to an integer, because a float that large does not
// fit one. Sizes below one cell, or negative, give no arrow but keep the RLL of the surface
// itself.
TEST_F(DrawObstaclesTest, SlopeArrowGridIsCapped) {
    const SlopeCase cases[] = {
        {"120 by 60", 120, 60, 0, -0.2f, 2},
        {"900 by 700 hits both caps", 900, 700, 0.2f, 0, 14 * 10},
        {"narrower than one cell", 55, 400, 0, 0.2f, 0},
        {"negative size", -500, 400, 0, 0.2f, 0},
        {"restored huge size", 3e38f, 3e38f, 0, 0.2f, 14 * 10},
    };
    for (const SlopeCase& c : cases) {
        SCOPED_TRACE(c.name);
        state_globals_reset();
        const int32_t s = put_surface(200, 300, c.w, c.h, c.push_x, c.push_y);
        restart_frame();
        draw_surface(s);
        EXPECT_EQ(kinds(frame_commands()), "RLL" + std::string(3 * c.arrows, 'L'));
    }
}

TEST_F(DrawObstaclesTest, SlopeArrowPointsDownhill) {
    const int32_t s = put_surface(200, 300, 60, 60, 0, 0.2f);  // one arrow, pointing down
    draw_slope_arrows(s);
    const auto cmds = frame_commands();
    ASSERT_EQ(kinds(cmds), "LLL");
    expect_floats(cmds[0], {228, 319, 228, 337});  // tail to tip
    expect_floats(cmds[1], {228, 337, 234, 330});  // tip to one barb
    expect_floats(cmds[2], {228, 337, 222, 330});
}

// The first two lines belong to the surface itself, as in the slope cases. The hatch lines start
// at x + 14 and step by 22, run from 8 px below the top edge to 8 px above the bottom, and lean 18
// px to the left.
TEST_F(DrawObstaclesTest, DragHatchingStaysInsideTheSurface) {
    const int32_t s = put_surface(200, 300, 100, 80);
    draw_surface(s);
    const auto lines = only(frame_commands(), kLine);
    ASSERT_EQ(lines.size(), 2u + 4u);
    const float starts[] = {214, 236, 258, 280};
    for (int i = 0; i < 4; ++i) expect_floats(lines[2 + i], {starts[i], 308, starts[i] - 18, 372});
}

// Rows start 14 px below the top and step by 22: 126, then 148. The next would be 170, only 2 px
// above the lower edge at 172, and must be left out.
TEST_F(DrawObstaclesTest, WaterRipplesStayAboveTheBank) {
    const int32_t o = put_obstacle(760, 112, 60, 60, 9);
    draw_obstacle(o);
    const auto cmds = frame_commands();
    ASSERT_EQ(kinds(cmds), "RRRLL");
    expect_floats(cmds[3], {774, 126, 808, 126});  // 34 long
    expect_floats(cmds[4], {800, 148, 812, 148});  // cut at the far bank, x + w - 8
}

// The sprite lies flat and is 2 px larger than the block on each side. The 40 by 120 block
// therefore gets a 124 by 44 box around its centre (320, 260), turned by 90 degrees; the wide
// block needs no turn.
TEST_F(DrawObstaclesTest, TallBlockSpriteIsTurnedUpright) {
    app_resources_obstacle_fieldstone_sprite_ref = 11;
    const int32_t tall = put_obstacle(300, 200, 40, 120, 1);
    const int32_t wide = put_obstacle(500, 200, 120, 40, 5);  // kind 5: variant 1 too
    draw_obstacle(tall);
    draw_obstacle(wide);
    const auto cmds = frame_commands();
    ASSERT_EQ(kinds(cmds), "SS");
    const SpriteInstance& a = cmds[0].sprites.at(0);
    EXPECT_EQ(a.handle, 11);
    expect_box(a, 258, 238, 124, 44);
    EXPECT_EQ(bits(a.f[12]), bits(90.0f));
    const SpriteInstance& b = cmds[1].sprites.at(0);
    expect_box(b, 498, 198, 124, 44);
    EXPECT_EQ(bits(b.f[12]), bits(0.0f));
}

struct VariantCase {
    int32_t kind;
    const char* kinds;
};

// Kinds other than the cart (8) and water (9) pick one of four variants by remainder, so 4 is
// drawn as 0. The remainder must be made non-negative, since -1 % 4 is -1 in C++.
TEST_F(DrawObstaclesTest, MissingSpritesFallBackPerVariant) {
    app_resources_obstacle_water_trough_sprite_ref = 12;  // only the trough has art
    const VariantCase cases[] = {
        {4, "RRRRL"},     // hay bales
        {1, "RRRRRRL"},   // fieldstone
        {2, "S"},         // trough sprite
        {3, "RRRRRL"},    // timber stack
        {-1, "RRRRRL"},   // a negative kind is variant 3, not -1
        {8, "RRRRRRRR"},  // cart: shadow, three bodies, four wheels
        {9, "RRRLLLLLLLL"},
    };
    for (const VariantCase& c : cases) {
        state_globals_reset();
        // Set after the reset, which starts the globals over; otherwise kind 2 would have no
        // sprite.
        app_resources_obstacle_water_trough_sprite_ref = 12;
        const int32_t o = put_obstacle(300, 200, 100, 200, c.kind);
        restart_frame();
        draw_obstacle(o);
        EXPECT_EQ(kinds(frame_commands()), c.kinds) << "kind " << c.kind;
    }
}

struct TrackCase {
    int32_t slide;
    float left, top, width, height;
    float rail_x2, rail_y2, rail_w, rail_h;  // the second rail
};

// The swept box runs from the lowest position to the highest plus the cart's own size: 1400 + 80 -
// 1000 = 480 along x, 720 + 44 - 470 = 294 along y. The second rail is 3 px thick and ends flush
// with the far side, as in 585 + 80 - 3 = 662.
TEST_F(DrawObstaclesTest, CartTrackCoversTheWholeTravel) {
    const TrackCase cases[] = {
        {1, 1000, 585, 480, 80, 1000, 662, 480, 3},   // along x: rails top and bottom
        {2, 330, 470, 100, 294, 427, 470, 3, 294},    // along y: rails left and right
    };
    for (const TrackCase& c : cases) {
        state_globals_reset();
        const int32_t o = c.slide == 1 ? put_obstacle(1100, 585, 80, 80, 8, 1, 1000, 1400)
                                       : put_obstacle(330, 600, 100, 44, 8, 2, 470, 720);
        EXPECT_EQ(bits(obstacle_swept_left(o)), bits(c.left));
        EXPECT_EQ(bits(obstacle_swept_top(o)), bits(c.top));
        EXPECT_EQ(bits(obstacle_swept_width(o)), bits(c.width));
        EXPECT_EQ(bits(obstacle_swept_height(o)), bits(c.height));
        restart_frame();
        draw_cart_track(o);
        const auto cmds = frame_commands();
        ASSERT_EQ(kinds(cmds), "RRR");
        expect_floats(cmds[0], {c.left, c.top, c.width, c.height});
        expect_floats(cmds[2], {c.rail_x2, c.rail_y2, c.rail_w, c.rail_h});
    }
    // Nothing but a cart has a track.
    state_globals_reset();
    // Has a slide direction and range like a cart, but kind 1 must ignore them; otherwise the
    // width would be 960.
    const int32_t block = put_obstacle(300, 200, 60, 60, 1, 1, 0, 900);
    EXPECT_EQ(bits(obstacle_swept_width(block)), bits(60.0f));
    restart_frame();
    draw_cart_track(block);
    EXPECT_EQ(header(22), 0);
}

}  // namespace
