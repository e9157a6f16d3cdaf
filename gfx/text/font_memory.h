// What the fonts hold in memory together, bounded by one budget: every held
// font file (gfx/text/font_files.h), every atlas texture (four bytes a pixel),
// and the bake in progress (its coverage bitmap and the band its pixels are
// widened through on their way to the texture). Each size may otherwise
// hold an atlas of 4096 by 4096 (64 MiB) and each file 64 MiB, and the
// game loads six sizes of two files: two hostile 64 MiB fonts whose glyph
// boxes forced 4096 atlases at four of those sizes took some 400 MB more
// than the packaged fonts.
//
// The budget is the packaged fonts' need with a little margin. Their
// atlases take 48 MiB at the 2/1 of ordinary windows and of 5120 by 2880,
// 192 MiB at the 6/1 of 7680 by 4320, and at most 240 MiB at any ratio
// (6.6/1 to 7.2/1, windows over 10,560 pixels wide; above that the largest
// sizes fit no atlas). The dearest moment of their bakes is 272 MiB: the
// last size's rebake at start (the game bakes at 2/1 before the window's
// ratio is known), with five new atlases, its old one, its coverage bitmap
// and its new texture; and the same at a rebake between two ratios of 6/1
// and above, where every old atlas stands until its new one is made. At the
// default window, where the packaged fonts hold about 48 MiB, a font can so
// add at most 240 MiB (252 MB) to what the game holds.
// Main thread only.
#pragma once

#include <cstdint>

constexpr uint64_t kFontMemoryBudget = 288ull << 20;
// A bake widens its coverage to the texture's pixels this many bytes at a
// time, instead of in one copy four times the bitmap's size.
constexpr uint64_t kFontAtlasBandBytes = 1u << 20;

// Bytes an atlas texture of this side holds.
uint64_t gfx_font_atlas_bytes(int32_t side);
// Rows of a side-wide atlas one band holds (at least 1).
int32_t gfx_font_atlas_band_rows(int32_t side);
// Bytes a bake at this side holds while it runs, besides the texture it
// makes: the coverage bitmap and one band.
uint64_t gfx_font_bake_bytes(int32_t side);
