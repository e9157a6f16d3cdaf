/*
 * Checks the drawing commands that fences, hurdles, gates, pens and plates put into a frame. A
 * test sets up the world, draws, reads the frame back and compares a string with one letter per
 * command, R for a rect, L for a line and S for a sprite, before it looks at single coordinates
 * and colours. World, art and frame are shared state, so a test that draws several cases restarts
 * the frame for each, or it would count the commands of the case before. Sprites are drawn only
 * where a test sets an art handle; the other tests see the plain shapes.
 */
#include "game/drawing/draw_fences.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "tests/drawing/draw_test_support.h"

namespace {

using namespace draw_test;

class DrawFencesTest : public DrawTest {};

// Fallback art: a post is two rects (square and cap), a rail piece two lines.
struct SegmentCase {
    const char* name;
    float x1, y1, x2, y2;
    int32_t pieces;
    // Length of the final piece; the pieces before it are 120 long.
    float last_piece;
};

TEST_F(DrawFencesTest, FenceSegmentsAreRailPiecesEndedByPosts) {
    // A fence is cut into pieces of 120 with the rest at the end: 250 gives 120, 120 and 10, and
    // 240 gives two with no empty third. At 32 pieces the fence stops, so 5000 is drawn only as
    // far as 3840.
    const SegmentCase cases[] = {
        {"250 across", 100, 300, 350, 300, 3, 10},
        {"250 across, drawn right to left", 350, 300, 100, 300, 3, 10},
        {"250 down", 500, 200, 500, 450, 3, 10},
        {"exactly two pieces", 100, 300, 340, 300, 2, 120},
        {"a sliver", 100, 300, 100.5f, 300, 1, 0.5f},
        {"longer than 32 pieces", 0, 300, 5000, 300, 32, 120},
        {"length zero", 100, 300, 100, 300, 0, 0},
    };
    for (const SegmentCase& c : cases) {
        SCOPED_TRACE(c.name);
        restart_frame();
        draw_fence_segment(c.x1, c.y1, c.x2, c.y2, 242);
        const auto cmds = frame_commands();
        // One post comes first, then each piece is two lines followed by its end post. Three
        // pieces make 2 + 3 * 4 = 14 commands, and a fence of no length draws not even a post.
        std::string want = c.pieces > 0 ? "RR" : "";
        for (int32_t i = 0; i < c.pieces; ++i) want += "LLRR";
        ASSERT_EQ(kinds(cmds), want);
        if (c.pieces == 0) continue;
        const bool across = c.y1 == c.y2;
        // Pieces run from the smaller coordinate, whichever end the fence was given first.
        const float start = across ? std::min(c.x1, c.x2) : std::min(c.y1, c.y2);
        for (int32_t i = 0; i < c.pieces; ++i) {
            // Skips the two rects of the first post, then four commands for each earlier piece.
            const Command& dark = cmds[2 + 4 * i];
            const float from = start + 120.0f * static_cast<float>(i);
            const float to = from + (i + 1 == c.pieces ? c.last_piece : 120.0f);
            if (across) {
                expect_floats(dark, {from, c.y1 - 4.0f, to, c.y1 - 4.0f});
            } else {
                expect_floats(dark, {c.x1 - 4.0f, from, c.x1 - 4.0f, to});
            }
            // The post ending the piece is centred on its end.
            const Command& post = cmds[4 + 4 * i];
            if (across) {
                expect_floats(post, {to - 11.0f, c.y1 - 11.0f, 22.0f, 22.0f});
            } else {
                expect_floats(post, {c.x1 - 11.0f, to - 11.0f, 22.0f, 22.0f});
            }
        }
        // The last argument of the call is an opacity from 0 to 255, stored as a fraction in the
        // fourth colour value.
        EXPECT_EQ(bits(cmds[0].f[7]), bits(242.0f / 255.0f));
    }
}

TEST_F(DrawFencesTest, FenceSpritesTurnUprightOnVerticalFences) {
    // With a handle set, a piece or post becomes a single sprite instead of its fallback shapes.
    app_resources_fence_timber_rail_sprite_ref = 5;
    app_resources_fence_timber_post_sprite_ref = 6;
    set_field(2000, 1000, 100, 50);
    draw_fence_segment(500, 200, 500, 330, 228);
    const auto cmds = frame_commands();
    ASSERT_EQ(kinds(cmds), "SSSSS");  // post, piece, post, piece, post
    const SpriteInstance& post = cmds[0].sprites.at(0);
    EXPECT_EQ(post.handle, 6);
    // The opacity 228 is 0xE4 and sits in the lowest byte, below full white.
    EXPECT_EQ(post.colour, 0xFFFFFFE4u);
    const SpriteInstance& piece = cmds[3].sprites.at(0);
    EXPECT_EQ(piece.handle, 5);
    // The second piece is 10 long: a 10 by 22 box centred on (500, 325)
    // turned a quarter so that it stands 10 tall.
    EXPECT_EQ(bits(piece.f[0]), bits(495.0f - 100.0f));
    EXPECT_EQ(bits(piece.f[1]), bits(314.0f - 50.0f));
    EXPECT_EQ(bits(piece.f[2]), bits(10.0f));
    EXPECT_EQ(bits(piece.f[3]), bits(22.0f));
    EXPECT_EQ(bits(piece.f[12]), bits(90.0f));
}

struct RungCase {
    float x2, y2;
    int32_t rungs;
};

TEST_F(DrawFencesTest, HurdleRungsEvery24Pixels) {
    // The count is the whole number of 24s in the length plus one: 96 / 24 = 4 gives 5 rungs,
    // while 95 gives 3 + 1 = 4.
    const RungCase cases[] = {
        {400, 300, 5},   // 100 across: rungs at 0, 24, 48, 72, 96
        {300, 396, 5},   // 96 down: the last rung sits on the end
        {300, 395, 4},
        {300, 300, 1},   // length 0
    };
    for (const RungCase& c : cases) {
        restart_frame();
        const int32_t f = put_fence(300, 300, c.x2, c.y2, 1);
        draw_hurdle(f);
        const auto cmds = frame_commands();
        EXPECT_EQ(kinds(cmds), "L" + std::string(c.rungs, 'R')) << c.x2 << "," << c.y2;
        // A tie counts as across, so the hurdle of length 0 gets an upright rung.
        const bool down = c.y2 - 300 > c.x2 - 300;
        const Command& last = cmds.back();
        // A rung is 3 thick and starts 1 before its mark, so the fifth one begins at 300 + 96 - 1
        // = 395.
        const float at = 300.0f + 24.0f * static_cast<float>(c.rungs - 1) - 1.0f;
        if (down) {
            expect_floats(last, {295, at, 10, 3});
        } else {
            expect_floats(last, {at, 295, 3, 10});
        }
    }
}

// A restored hurdle of absurd length stops at what the command pool holds.
TEST_F(DrawFencesTest, HurdleOfAnyLengthEnds) {
    // Stepping by 24 towards 1e30 would take more than 10^28 rungs, and towards infinity it would
    // never finish, so something other than the length has to end the loop.
    const float lengths[] = {1e30f, __builtin_inff()};
    for (const float length : lengths) {
        restart_frame();
        const int32_t f = put_fence(300, 0, 300, length, 1);
        draw_hurdle(f);
        EXPECT_EQ(header(3), 1);
        EXPECT_EQ(header(24), 9999);
        EXPECT_EQ(header(25), 1);
    }
    restart_frame();
    // Ordered comparisons with NaN are false. The hurdle comes out as if it had length 0, with its
    // line and one rung.
    const int32_t f = put_fence(300, 0, 300, __builtin_nanf(""), 1);
    draw_hurdle(f);
    EXPECT_EQ(kinds(frame_commands()), "LR");
}

struct GateCase {
    const char* name;
    int32_t link, hold;
    const char* kinds;
    float r, g, b;
};

TEST_F(DrawFencesTest, GateFencesShowTheirPlate) {
    // The colour follows the link alone and the shape follows the hold. A link of 3 has its own
    // colour although only two plates exist, and its gate stays closed.
    const GateCase cases[] = {
        {"closed, plate 1", 1, 0, "RR", 0.35f, 0.8f, 0.9f},
        {"open while plate 1 is held", 1, 1, "LRR", 0.35f, 0.8f, 0.9f},
        {"plate 0 held", 0, 300, "LRR", 0.95f, 0.7f, 0.2f},
        {"no plate: always closed, colour of 0", -1, 300, "RR", 0.95f, 0.7f, 0.2f},
        {"plate that was never made", 3, 300, "RR", 0.6f, 0.9f, 0.35f},
    };
    for (const GateCase& c : cases) {
        SCOPED_TRACE(c.name);
        state_globals_reset();
        put_latch(100, 100, 64, 64, 0);
        put_latch(200, 100, 64, 64, 0);
        if (c.link >= 0 && c.link < 2) app_world_latches_hold[c.link] = c.hold;
        // Plate 0 is held here to show that a gate without a link does not open through the plate
        // whose colour it borrows.
        if (c.link < 0) app_world_latches_hold[0] = c.hold;
        // The fence runs from y 470 back to 360, so a closed bar has to start at the smaller end
        // and be 110 tall.
        const int32_t f = put_fence(780, 470, 780, 360, 2, c.link);
        restart_frame();
        draw_gate_fence(f);
        const auto cmds = frame_commands();
        ASSERT_EQ(kinds(cmds), c.kinds);
        const Command& coloured = cmds.back();
        EXPECT_EQ(bits(coloured.f[4]), bits(c.r));
        EXPECT_EQ(bits(coloured.f[5]), bits(c.g));
        EXPECT_EQ(bits(coloured.f[6]), bits(c.b));
        if (std::string(c.kinds) == "RR") {
            // Closed across the opening: dark bar, then the coloured one.
            expect_floats(cmds[0], {774, 360, 12, 110});
            expect_floats(cmds[1], {776, 360, 8, 110});
        } else {
            expect_floats(cmds[0], {780, 470, 780, 360});
            expect_floats(cmds[2], {775, 355, 10, 10});
        }
    }
}

TEST_F(DrawFencesTest, PenGateClosesOnlyWhenSecured) {
    for (const int32_t phase : {0, 1, 2}) {
        state_globals_reset();
        // The opening is centred on the goal's side: 540 + 156 / 2 = 618, and 44 either way gives
        // 574 and 662.
        put_goal_in_phase(1432, 540, 150, 156, 0, phase, 44);  // opening 574..662
        restart_frame();
        draw_pen(0, 228);
        const auto lines = only(frame_commands(), kLine);
        ASSERT_FALSE(lines.empty());
        const Command& leaf = lines.back();
        // Closed, the leaf spans the 88 of the opening. In the other phases it hangs from the
        // upper post and reaches 52 outwards, to 1432 - 52 = 1380.
        if (phase == 2) {
            expect_floats(leaf, {1432, 574, 1432, 662});
        } else {
            expect_floats(leaf, {1432, 574, 1380, 574});
        }
    }
    // Walls: top, right and bottom of two pieces each, left above and below
    // the opening of one piece each, then the two gate posts and the leaf.
    const std::string wall2 = "RRLLRRLLRR";
    const std::string wall1 = "RRLLRR";
    EXPECT_EQ(kinds(frame_commands()), wall2 + wall2 + wall2 + wall1 + wall1 + "RRRR" + "L");

    // An open goal has no walls.
    state_globals_reset();
    put_goal_in_phase(100, 200, 300, 150, 1, 0);
    restart_frame();
    draw_pen(0, 228);
    EXPECT_EQ(header(22), 0);
}

TEST_F(DrawFencesTest, PenGateSpriteFillsOrSwingsClearOfTheOpening) {
    app_resources_fence_timber_gate_sprite_ref = 9;
    put_goal_in_phase(1432, 540, 150, 156, 0, 2, 44);
    draw_pen_gate(0, true, 228);
    put_goal_in_phase(1432, 540, 150, 156, 0, 0, 44);
    draw_pen_gate(1, false, 228);
    const auto cmds = frame_commands();
    ASSERT_EQ(kinds(cmds), "SS");
    const SpriteInstance& closed = cmds[0].sprites.at(0);
    // The closed leaf is 88 by 22 around (1432, 618), which puts its unturned corner at 1432 - 44
    // and 618 - 11.
    EXPECT_EQ(bits(closed.f[0]), bits(1388.0f));
    EXPECT_EQ(bits(closed.f[1]), bits(607.0f));
    EXPECT_EQ(bits(closed.f[2]), bits(88.0f));
    EXPECT_EQ(bits(closed.f[12]), bits(90.0f));
    const SpriteInstance& open = cmds[1].sprites.at(0);
    // The open leaf needs no turn: it covers x 1380 to 1432 and is centred on y 574, so its top is
    // 574 - 11 = 563.
    EXPECT_EQ(bits(open.f[0]), bits(1380.0f));
    EXPECT_EQ(bits(open.f[1]), bits(563.0f));
    EXPECT_EQ(bits(open.f[2]), bits(52.0f));
    EXPECT_EQ(bits(open.f[12]), bits(0.0f));
}

TEST_F(DrawFencesTest, PlatesShowTheirHold) {
    put_latch(560, 540, 64, 64, 300);
    put_latch(700, 540, 64, 64, 0);
    put_latch(5000, 540, 64, 64, 300);  // out of view
    draw_latches();
    const auto cmds = frame_commands();
    // Each plate in view takes seven commands, so the second starts at index 7; the third adds
    // none.
    ASSERT_EQ(kinds(cmds), "RRLLLLR" "RRLLLLR");
    EXPECT_EQ(bits(cmds[1].f[7]), bits(0.3f + 0.35f));
    EXPECT_EQ(bits(cmds[6].f[7]), bits(0.55f + 0.4f));
    // The middle mark is 12 wide and centred on the plate: 560 + 32 - 6 = 586. Its colour is the
    // one a gate linked to the same plate shows.
    expect_floats(cmds[6], {586, 566, 12, 12, 0.95f, 0.7f, 0.2f});
    EXPECT_EQ(bits(cmds[8].f[7]), bits(0.3f));
    EXPECT_EQ(bits(cmds[13].f[7]), bits(0.55f));
    expect_floats(cmds[13], {726, 566, 12, 12, 0.35f, 0.8f, 0.9f});
}

}  // namespace
