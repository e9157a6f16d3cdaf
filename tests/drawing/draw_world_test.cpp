#include "game/drawing/draw_world.h"
#include "game/drawing/world_view.h"
#include "game/ui/screen_art.h"

#include <gtest/gtest.h>

#include "tests/drawing/draw_test_support.h"

namespace {

using namespace draw_test;

class DrawWorldTest : public DrawTest {};

struct TerrainCase {
    const char* name;
    float world_w, world_h, camera_x, camera_y;
    bool pasture;
    int32_t columns, rows, tiles;
};

TEST_F(DrawWorldTest, TerrainTilesFollowTheFieldAndTheView) {
    const TerrainCase cases[] = {
        {"default field", 1600, 720, 0, 0, true, 2, 1, 2},
        {"unset size falls back to 1600 by 720", 0, -5, 0, 0, true, 2, 1, 2},
        {"3000 wide at the left", 3000, 720, 0, 0, true, 3, 1, 2},
        {"3000 wide, view just touching the first tile", 3000, 720, 1024, 0, true, 3, 1, 3},
        {"3000 wide, first tile left behind", 3000, 720, 1025, 0, true, 3, 1, 2},
        {"2600 by 1400 at the corner", 2600, 1400, 0, 0, true, 3, 2, 2},
        {"2600 by 1400 across six tiles", 2600, 1400, 1000, 680, true, 3, 2, 6},
        {"40000 wide keeps the column cap", 40000, 720, 0, 0, true, 32, 1, 2},
        {"40000 high keeps the row cap", 1600, 40000, 0, 0, true, 2, 16, 2},
        {"no pasture sprite draws no tile", 3000, 720, 1024, 0, false, 3, 1, 0},
    };
    for (const TerrainCase& c : cases) {
        SCOPED_TRACE(c.name);
        set_field(c.world_w, c.world_h, c.camera_x, c.camera_y);
        app_resources_pasture_art_sprite_ref = c.pasture ? 7 : 0;
        restart_frame();
        draw_terrain();
        EXPECT_EQ(terrain_tile_columns(), c.columns);
        EXPECT_EQ(terrain_tile_rows(), c.rows);
        EXPECT_EQ(app_render_terrain_tiles_drawn, c.tiles);
        const auto cmds = frame_commands();
        if (c.pasture) {
            // One single-sprite run per tile, then the tint and the field shade.
            EXPECT_EQ(kinds(cmds), std::string(c.tiles, 'S') + "RR");
        } else {
            EXPECT_EQ(kinds(cmds), "RRRR");
        }
    }
}

struct VisibleCase {
    float x, y, w, h;
    bool visible;
};

TEST_F(DrawWorldTest, VisibilityIsInclusiveOnEveryEdge) {
    set_field(4000, 3000, 1000, 500);
    const VisibleCase cases[] = {
        {900, 600, 100, 10, true},    // right edge on the view's left edge
        {899, 600, 100, 10, false},
        {2600, 600, 10, 10, true},    // left edge on the view's right edge
        {2601, 600, 10, 10, false},
        {1200, 400, 10, 100, true},   // bottom edge on the view's top edge
        {1200, 399, 10, 100, false},
        {1200, 1220, 10, 10, true},   // top edge on the view's bottom edge
        {1200, 1221, 10, 10, false},
        {0, 0, 4000, 3000, true},     // covers the whole view
    };
    for (const VisibleCase& c : cases) {
        EXPECT_EQ(world_rect_visible(c.x, c.y, c.w, c.h), c.visible) << c.x << "," << c.y << " " << c.w << "x" << c.h;
    }
    // A point 24 px beyond the edge is still in view with radius 24.
    EXPECT_TRUE(world_point_visible(976, 800, 24));
    EXPECT_FALSE(world_point_visible(975, 800, 24));
}

struct PassCase {
    const char* name;
    float camera_x, camera_y;
    int32_t drawn;
};

// A 4000 by 2000 field with objects in known places. Every surface, goal,
// fence and obstacle is considered; those whose rectangle (grown for fences
// and obstacles, swept along the track for a cart) meets the view are drawn.
// Plates count as neither.
TEST_F(DrawWorldTest, WorldPassCountsConsideredAndDrawnObjects) {
    set_field(4000, 2000, 0, 0);
    put_surface(100, 200, 300, 200);                    // 100..400 x 200..400
    put_surface(3000, 1500, 300, 200);                  // 3000..3300 x 1500..1700
    put_goal_in_phase(1400, 300, 150, 156, 0, 0);       // 1400..1550 x 300..456
    put_goal_in_phase(3500, 1700, 150, 156, 1, 0);      // 3500..3650 x 1700..1856
    put_fence(1612, 300, 1612, 500);                    // grown: 1600..1624 x 288..512
    put_fence(1613, 300, 1613, 500);                    // grown: 1601..1625
    put_fence(3000, 1800, 3800, 1800, 1);               // hurdle, grown 2988..3812 x 1788..1812
    put_fence(3000, 1000, 3000, 1100, 2, 0);            // gate, grown 2988..3012 x 988..1112
    put_obstacle(3000, 400, 60, 60, 1);                 // grown 2996..3064 x 396..464
    put_obstacle(1700, 300, 80, 80, 8, 1, 1500, 2000);  // cart; track grown 1496..2084 x 296..384
    put_latch(200, 500, 64, 64, 0);
    put_latch(3600, 1900, 64, 64, 0);
    const PassCase cases[] = {
        // Surface 0, goal 0, the fence touching the edge, and the cart's
        // track although the cart itself is out of view.
        {"origin", 0, 0, 4},
        {"far corner", 2400, 1280, 3},  // surface 1, goal 1, hurdle
        {"middle", 1601, 300, 5},       // both fences, gate, block, cart
    };
    for (const PassCase& c : cases) {
        SCOPED_TRACE(c.name);
        app_world_camera_x = c.camera_x;
        app_world_camera_y = c.camera_y;
        restart_frame();
        draw_world();
        EXPECT_EQ(app_render_world_objects_considered, 10);
        EXPECT_EQ(app_render_world_objects_drawn, c.drawn);
    }
}

// Counts restored from a snapshot may hold anything; the pass still only
// walks the collections' storage.
TEST_F(DrawWorldTest, WorldPassIsBoundedByCapacitiesWhateverTheCounts) {
    app_world_surface_count = 1 << 30;
    app_world_goal_count = -3;
    app_world_fence_count = 97;
    app_world_obstacle_count = 1 << 20;
    app_world_latch_count = 12;
    app_world_spawn_block_count = 99;
    draw_world();
    EXPECT_EQ(app_render_world_objects_considered, 8 + 0 + 96 + 16);
}

struct GoalLabelCase {
    const char* name;
    int32_t kind, phase;
    float w, h, hold;
    std::vector<std::string> words;
    int32_t rects;  // label panel and hold bar rects
};

TEST_F(DrawWorldTest, GoalLabelsShowKindStatusPanelAndHoldBar) {
    const GoalLabelCase cases[] = {
        {"open pen", 0, 0, 150, 156, 0, {"PEN", "OPEN"}, 1},
        {"open pasture shows no status", 1, 0, 480, 170, 0, {"PASTURE"}, 1},
        {"barn on hold", 2, 1, 150, 156, 0.5f, {"BARN", "HOLD"}, 3},
        {"secured pen", 0, 2, 150, 156, 1, {"PEN", "SECURED"}, 3},
        {"other kind on hold", 7, 1, 150, 156, 0.25f, {"DESTINATION", "HOLD"}, 3},
        {"open other kind shows no status", 7, 0, 150, 156, 0, {"DESTINATION"}, 1},
        {"16 high: no panel", 1, 1, 150, 16, 0.5f, {"PASTURE", "HOLD"}, 2},
        {"24 wide: no hold bar", 1, 1, 24, 100, 0.5f, {"PASTURE", "HOLD"}, 1},
    };
    app_render_font = 1;
    for (const GoalLabelCase& c : cases) {
        SCOPED_TRACE(c.name);
        state_globals_reset();
        app_render_font = 1;
        put_goal_in_phase(100, 200, c.w, c.h, c.kind, c.phase);
        app_world_goals_hold_progress[0] = c.hold;
        restart_frame();
        draw_goals();
        const auto cmds = frame_commands();
        EXPECT_EQ(texts(cmds), c.words);
        EXPECT_EQ(static_cast<int32_t>(only(cmds, kRect).size()), c.rects);
    }
}

TEST_F(DrawWorldTest, HoldBarIsClampedToTheGoalWidth) {
    app_render_font = 1;
    set_field(3000, 720, 50, 0);
    put_goal_in_phase(100, 200, 150, 156, 0, 1);
    app_world_goals_hold_progress[0] = 3.0f;
    draw_goal(0);
    const auto rects = only(frame_commands(), kRect);
    ASSERT_EQ(rects.size(), 3u);
    // Panel, bar background, bar: the bar is the full 126 px at screen x 62.
    expect_floats(rects[0], {58, 208, 134, 24});
    expect_floats(rects[2], {62, 340, 126, 4, 0.94f, 0.8f, 0.3f, 0.9f});
    const auto words = only(frame_commands(), kText);
    ASSERT_EQ(words.size(), 2u);
    expect_floats(words[0], {62, 212});
    expect_floats(words[1], {146, 212});  // 100 + 150 - 54, on screen
    // Out of view nothing is drawn.
    restart_frame();
    app_world_camera_x = 251;
    draw_goal(0);
    EXPECT_EQ(header(22), 0);
}

TEST_F(DrawWorldTest, WithoutBodyFontGoalsShowNoWords) {
    put_goal_in_phase(100, 200, 150, 156, 0, 0);
    draw_goals();
    EXPECT_TRUE(texts(frame_commands()).empty());
}

// Fallback art sizes: a grazing patch is 2 rects and 2 lines, a hoof track
// 2 lines and 8 rects. At most three spawn blocks and three goals get one,
// six decals in all.
TEST_F(DrawWorldTest, WearDecalsGoToTheFirstThreeBlocksAndGoals) {
    set_field(4000, 2000, 0, 0);
    for (int32_t i = 0; i < 5; ++i) {
        app_world_spawn_blocks_x[i] = 200.0f + 250.0f * static_cast<float>(i);
        app_world_spawn_blocks_y[i] = 300.0f;
        app_world_spawn_blocks_cols[i] = 4;
        app_world_spawn_blocks_count[i] = 8;
    }
    app_world_spawn_block_count = 5;
    put_goal_in_phase(1432, 300, 150, 156, 0, 0);  // walled: hoof track
    put_goal_in_phase(700, 500, 300, 150, 1, 0);   // pasture: patch on its centre
    put_goal_in_phase(1000, 500, 150, 156, 2, 0);  // walled
    put_goal_in_phase(1200, 500, 150, 156, 1, 0);  // fourth: no decal
    draw_wear_decals();
    const std::string patch = "RRLL";
    const std::string hoof = "LLRRRRRRRR";
    EXPECT_EQ(kinds(frame_commands()), patch + patch + patch + hoof + patch + hoof);

    // With the sprites: six single-sprite runs whose angle and alpha come
    // from the course's seeds (course 3: block i seed i + 21, goal i seed
    // 7 i + 64).
    state_globals_reset();
    set_field(4000, 2000, 0, 0);
    app_world_level_index = 3;
    for (int32_t i = 0; i < 3; ++i) {
        app_world_spawn_blocks_x[i] = 200.0f + 250.0f * static_cast<float>(i);
        app_world_spawn_blocks_y[i] = 300.0f;
        app_world_spawn_blocks_cols[i] = 4;
        app_world_spawn_blocks_count[i] = 8;
    }
    app_world_spawn_block_count = 3;
    put_goal_in_phase(1432, 300, 150, 156, 0, 0);
    app_resources_wear_grazing_patch_sprite_ref = 3;
    app_resources_wear_hoof_track_sprite_ref = 4;
    restart_frame();
    draw_wear_decals();
    const auto cmds = frame_commands();
    ASSERT_EQ(kinds(cmds), "SSSS");
    struct Want {
        int32_t handle;
        float rotation;
        uint32_t colour;
    };
    const Want wants[] = {
        {3, (29 * 21 + 11) % 360, 0xFFFFFF00u | (92 + 6 * 1)},  // seed 21
        {3, (29 * 22 + 11) % 360, 0xFFFFFF00u | (92 + 6 * 2)},  // seed 22
        {3, (29 * 23 + 11) % 360, 0xFFFFFF00u | (92 + 6 * 3)},  // seed 23
        {4, 64 % 11 - 5, 0xFFFFFF00u | (58 + 6 * 0)},           // seed 64
    };
    for (size_t i = 0; i < 4; ++i) {
        const SpriteInstance& s = cmds[i].sprites.at(0);
        EXPECT_EQ(s.handle, wants[i].handle);
        EXPECT_EQ(bits(s.f[12]), bits(wants[i].rotation));
        EXPECT_EQ(s.colour, wants[i].colour);
    }
    // The hoof track: 120 by 48 scaled by 0.88 about its centre, in front of
    // the gate of the pen at x 1432.
    const SpriteInstance& hoof_track = cmds[3].sprites.at(0);
    const float w = 120.0f * 0.88f;
    const float x = 1306.0f + (120.0f - w) / 2.0f;
    EXPECT_EQ(bits(hoof_track.f[0]), bits(x));
    EXPECT_EQ(bits(hoof_track.f[2]), bits((x + w) - x));
}

TEST_F(DrawWorldTest, FrameBorderFramesTheView) {
    draw_frame_border();
    const auto cmds = frame_commands();
    ASSERT_EQ(kinds(cmds), "RRRRLLLL");
    expect_floats(cmds[3], {1592, 8, 8, 704, 0.015f, 0.035f, 0.03f, 0.96f});
    expect_floats(cmds[7], {1592, 8, 1592, 712, 0.68f, 0.52f, 0.27f, 0.56f});
}

}  // namespace
