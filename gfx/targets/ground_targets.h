// The view's ground with its washes folded in, on SDL's software renderer.
// A field is drawn as large opaque tiles (copied unblended from their kept
// targets) and then washed over with translucent rectangles the size of the
// view; each wash is a blended copy of every pixel of the view, frame after
// frame. Where every pixel of the washes lies on the tiles, the washes are
// folded into the tiles instead: each tile's kept picture is copied once
// into a target of its own with the washes that cover a part of it blended
// over it, as the drawer blends them over the view (gfx/fill_targets.h),
// and the tile is copied from those targets unblended, each part from the
// one with the washes that cover that part. The picture is the same pixels: the blend of
// a uniform colour over a pixel depends only on the pixel, and the washes
// over a tile are blended in their order, over the tile's own pixels.
//
// The stretch it folds: kGroundTiles or fewer sprite runs in a row, no clip
// on them, every instance an upright opaque untinted quad with a kept
// target; then kGroundWashes or fewer translucent rectangles (each channel
// within 0..1), each lying wholly on the tiles within the view. Only on the
// pixel grid. Main thread only; the targets live in a fixed table of
// kGroundTargets, the one drawn longest ago giving way, made when a tile and
// its washes first meet, never per frame.
#pragma once

#include <cstdint>

constexpr int32_t kGroundTiles = 16;
constexpr int32_t kGroundWashes = 4;
constexpr int32_t kGroundTargets = 16;

// Draws the ground stretch that starts at order entry i, when one does:
// the index of the first entry after it; i when there is none there (and
// nothing was drawn).
int32_t gfx_ground_draw(const int32_t* cmd_i32, const float* cmd_f32, int32_t i, int32_t order_count,
                        int32_t rect_count, int32_t run_count);

// Every target dropped: render resets and shutdown.
void gfx_ground_targets_release();

struct GfxGroundStats {
    uint64_t made;     // targets made (a tile with some of its washes)
    uint64_t folded;   // washes drawn folded into the tiles
    uint64_t copies;   // parts of tiles copied
    int32_t live;      // targets holding a texture now
};
GfxGroundStats gfx_ground_stats();
