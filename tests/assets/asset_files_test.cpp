// The art as the build lays it out in the asset root (build/app): every
// asset file the game names is there at the size the game asks for, the
// fonts are TrueType files with their licences beside them, and the HUD
// digit sheet holds its glyphs in the cells the HUD reads.
#include <gtest/gtest.h>

#include <SDL3/SDL.h>
#include <SDL3_image/SDL_image.h>
#include <cairo.h>
#include <librsvg/rsvg.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "game/drawing/hud.h"
#include "game/screens/asset_loading.h"

namespace {

// Every string constant of the game; the asset files are those under "/assets/".
const char* const kGameStrings[] = {
#define KV_STRING(text) text,
#include "guest_runtime/state_inventory.def"
};

std::string asset_file(const std::string& path) {
    return std::string(WOLDRUN_BINARY_DIR) + "/app" + path;
}

bool read_bytes(const std::string& file, std::string* out) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return false;
    std::ostringstream s;
    s << in.rdbuf();
    *out = s.str();
    return true;
}

bool ends_with(const std::string& s, const char* tail) {
    const std::string t(tail);
    return s.size() >= t.size() && s.compare(s.size() - t.size(), t.size(), t) == 0;
}

uint32_t be32(const std::string& b, size_t at) {
    return (uint32_t(uint8_t(b[at])) << 24) | (uint32_t(uint8_t(b[at + 1])) << 16) |
           (uint32_t(uint8_t(b[at + 2])) << 8) | uint32_t(uint8_t(b[at + 3]));
}

// The size in a PNG's leading IHDR chunk; false when the file is not a PNG.
bool png_size(const std::string& b, uint32_t* w, uint32_t* h) {
    static const char kSignature[] = "\x89PNG\r\n\x1a\n";
    if (b.size() < 24 || b.compare(0, 8, kSignature, 8) != 0 || b.compare(12, 4, "IHDR") != 0) return false;
    *w = be32(b, 16);
    *h = be32(b, 20);
    return true;
}

// The view box of the root <svg> element, which must start at 0 0.
bool svg_view_box(const std::string& text, double* w, double* h) {
    static const std::regex root("<svg\\b[^>]*\\bviewBox=\"\\s*0\\s+0\\s+([0-9.]+)\\s+([0-9.]+)\\s*\"");
    std::smatch m;
    if (!std::regex_search(text, m, root)) return false;
    *w = std::stod(m[1].str());
    *h = std::stod(m[2].str());
    return true;
}

TEST(AssetFiles, EveryFileTheGameNamesIsInTheAssetRootAtItsSize) {
    int checked = 0;
    for (const char* name : kGameStrings) {
        const std::string path(name);
        if (path.rfind("/assets/", 0) != 0) continue;
        SCOPED_TRACE(path);
        std::string bytes;
        ASSERT_TRUE(read_bytes(asset_file(path), &bytes)) << "missing from " << asset_file(path);
        checked++;
        if (ends_with(path, ".ttf")) {
            ASSERT_GE(bytes.size(), 12u);
            EXPECT_EQ(be32(bytes, 0), 0x00010000u) << "not a TrueType font";
            std::string licence;
            const std::string licence_file = asset_file(path.substr(0, path.size() - 4) + ".LICENSE.txt");
            ASSERT_TRUE(read_bytes(licence_file, &licence)) << "no licence beside it";
            EXPECT_NE(licence.find("Open Font License"), std::string::npos);
            continue;
        }
        // A sprite: the game asks for it at its stage's logical size.
        int stage = -1;
        for (int s = 0; s < kAssetStageCount; s++) {
            if (path == asset_stage_entry(s).path) stage = s;
        }
        ASSERT_GE(stage, 0) << "no loading stage loads it";
        const AssetStage a = asset_stage_entry(stage);
        if (ends_with(path, ".png")) {
            // Rendered at twice the logical size, so a display of up to
            // twice the density bakes it without enlarging.
            uint32_t w = 0, h = 0;
            ASSERT_TRUE(png_size(bytes, &w, &h)) << "not a PNG";
            EXPECT_EQ(w, uint32_t(2 * a.width));
            EXPECT_EQ(h, uint32_t(2 * a.height));
        } else {
            ASSERT_TRUE(ends_with(path, ".svg"));
            double w = 0, h = 0;
            ASSERT_TRUE(svg_view_box(bytes, &w, &h)) << "no view box from 0 0";
            EXPECT_EQ(w, a.width);
            EXPECT_EQ(h, a.height);
        }
    }
    // 21 sprites and 2 fonts.
    EXPECT_EQ(checked, kAssetStageCount + 2);
}

// The sheet rendered at its own size: straight alpha and colour per pixel.
struct Sheet {
    int w = 0, h = 0;
    std::vector<uint8_t> r, g, b, a;
    bool ink(int x, int y) const { return a[size_t(y) * size_t(w) + size_t(x)] > 64; }
};

bool render_sheet(const std::string& file, int w, int h, Sheet* out) {
    GError* error = nullptr;
    RsvgHandle* handle = rsvg_handle_new_from_file(file.c_str(), &error);
    if (handle == nullptr) {
        if (error != nullptr) g_error_free(error);
        return false;
    }
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    cairo_t* cr = cairo_create(surface);
    const RsvgRectangle viewport{0, 0, double(w), double(h)};
    const bool ok = rsvg_handle_render_document(handle, cr, &viewport, &error) != 0;
    if (error != nullptr) g_error_free(error);
    cairo_surface_flush(surface);
    out->w = w;
    out->h = h;
    const size_t n = size_t(w) * size_t(h);
    out->r.assign(n, 0);
    out->g.assign(n, 0);
    out->b.assign(n, 0);
    out->a.assign(n, 0);
    const uint8_t* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    for (int y = 0; y < h; y++) {
        for (int x = 0; x < w; x++) {
            uint32_t px;
            memcpy(&px, data + size_t(y) * size_t(stride) + size_t(x) * 4, 4);
            const uint32_t alpha = px >> 24;
            const size_t i = size_t(y) * size_t(w) + size_t(x);
            out->a[i] = uint8_t(alpha);
            if (alpha == 0) continue;
            out->r[i] = uint8_t((((px >> 16) & 0xFF) * 255 + alpha / 2) / alpha);
            out->g[i] = uint8_t((((px >> 8) & 0xFF) * 255 + alpha / 2) / alpha);
            out->b[i] = uint8_t(((px & 0xFF) * 255 + alpha / 2) / alpha);
        }
    }
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    g_object_unref(handle);
    return ok;
}

constexpr int kCells = kHudDigitColumns * kHudDigitRows;

// A cell's inked pixels as a mask, and their mean colour.
struct Cell {
    std::vector<bool> mask;
    int count = 0;
    int left = kHudDigitCellWidth, right = -1, top = kHudDigitCellHeight, bottom = -1;
    double r = 0, g = 0, b = 0;
};

Cell cell_of(const Sheet& s, int cell) {
    Cell c;
    const int x0 = (cell % kHudDigitColumns) * kHudDigitCellWidth;
    const int y0 = (cell / kHudDigitColumns) * kHudDigitCellHeight;
    for (int y = 0; y < kHudDigitCellHeight; y++) {
        for (int x = 0; x < kHudDigitCellWidth; x++) {
            const bool on = s.ink(x0 + x, y0 + y);
            c.mask.push_back(on);
            if (!on) continue;
            const size_t i = size_t(y0 + y) * size_t(s.w) + size_t(x0 + x);
            c.count++;
            c.left = std::min(c.left, x);
            c.right = std::max(c.right, x);
            c.top = std::min(c.top, y);
            c.bottom = std::max(c.bottom, y);
            c.r += s.r[i];
            c.g += s.g[i];
            c.b += s.b[i];
        }
    }
    if (c.count > 0) {
        c.r /= c.count;
        c.g /= c.count;
        c.b /= c.count;
    }
    return c;
}

int mask_difference(const Cell& a, const Cell& b) {
    int d = 0;
    for (size_t i = 0; i < a.mask.size(); i++) d += a.mask[i] != b.mask[i];
    return d;
}

TEST(AssetFiles, DigitSheetHoldsTheHudGlyphsInItsCells) {
    const std::string file = asset_file("/assets/generated/hud-digits.svg");
    std::string text;
    ASSERT_TRUE(read_bytes(file, &text));

    // The layout: which glyph each cell shows. Row 0 is 0-9 then the plus,
    // row 1 is 0-9 again (the stress field's colour), the last cell empty.
    std::vector<std::string> glyph_at(kCells);
    static const std::regex use("<use xlink:href=\"#digit-([0-9]|plus)\" x=\"([0-9]+)\" y=\"([0-9]+)\"");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), use); it != std::sregex_iterator(); ++it) {
        const int x = std::stoi((*it)[2].str()), y = std::stoi((*it)[3].str());
        ASSERT_EQ(x % kHudDigitCellWidth, 0);
        ASSERT_EQ(y % kHudDigitCellHeight, 0);
        const int cell = (y / kHudDigitCellHeight) * kHudDigitColumns + x / kHudDigitCellWidth;
        ASSERT_LT(cell, kCells);
        EXPECT_TRUE(glyph_at[cell].empty()) << "cell " << cell << " placed twice";
        glyph_at[cell] = (*it)[1].str();
    }
    for (int cell = 0; cell < kCells; cell++) {
        const int d = cell % kHudDigitColumns;
        const std::string want = cell == 21 ? "" : d == 10 ? "plus" : std::to_string(d);
        EXPECT_EQ(glyph_at[cell], want) << "cell " << cell;
    }

    // The pixels: every used cell inked inside its own cell, narrower than
    // the HUD's 15.8 px advance; digits all different; row 1 the same
    // shapes as row 0 in another colour.
    Sheet sheet;
    ASSERT_TRUE(render_sheet(file, kHudDigitColumns * kHudDigitCellWidth, kHudDigitRows * kHudDigitCellHeight, &sheet));
    std::vector<Cell> cells;
    for (int cell = 0; cell < kCells; cell++) cells.push_back(cell_of(sheet, cell));
    for (int cell = 0; cell < 21; cell++) {
        SCOPED_TRACE("cell " + std::to_string(cell));
        const Cell& c = cells[cell];
        ASSERT_GT(c.count, 40);
        EXPECT_GT(c.left, 0);
        EXPECT_LT(c.right, kHudDigitCellWidth - 1);
        EXPECT_LE(c.right - c.left + 1, 15);
        EXPECT_GT(c.top, 0);
        EXPECT_LT(c.bottom, kHudDigitCellHeight - 1);
    }
    EXPECT_EQ(cells[21].count, 0);
    for (int i = 0; i <= 10; i++) {
        for (int j = i + 1; j <= 10; j++) {
            EXPECT_GT(mask_difference(cells[i], cells[j]), 20) << "cells " << i << " and " << j << " look alike";
        }
    }
    for (int d = 0; d < 10; d++) {
        SCOPED_TRACE("digit " + std::to_string(d));
        const Cell& top = cells[d];
        const Cell& stress = cells[11 + d];
        EXPECT_LE(mask_difference(top, stress), 4);
        const double colour_gap = std::abs(top.r - stress.r) + std::abs(top.g - stress.g) + std::abs(top.b - stress.b);
        EXPECT_GT(colour_gap, 40.0);
    }
}

// The pasture is tiled edge to edge: across its wrap (last column to first,
// last row to first) neighbouring pixels must differ no more than the
// roughest neighbours inside the picture do, or the field shows a grid of
// seams.
TEST(AssetFiles, PastureTileWrapsWithoutSeams) {
    const std::string file = asset_file(asset_stage_entry(1).path);
    SDL_Surface* loaded = IMG_Load(file.c_str());
    ASSERT_NE(loaded, nullptr) << SDL_GetError();
    SDL_Surface* s = SDL_ConvertSurface(loaded, SDL_PIXELFORMAT_ABGR8888);
    SDL_DestroySurface(loaded);
    ASSERT_NE(s, nullptr);
    const auto px = [s](int x, int y) { return static_cast<const uint8_t*>(s->pixels) + y * s->pitch + x * 4; };
    // Mean colour difference between columns a and b (or rows, when across).
    const auto gap = [&](int a, int b, bool rows) {
        double sum = 0;
        const int n = rows ? s->w : s->h;
        for (int i = 0; i < n; i++) {
            const uint8_t* p = rows ? px(i, a) : px(a, i);
            const uint8_t* q = rows ? px(i, b) : px(b, i);
            for (int c = 0; c < 3; c++) sum += std::abs(int(p[c]) - int(q[c]));
        }
        return sum / n;
    };
    for (const bool rows : {false, true}) {
        SCOPED_TRACE(rows ? "rows" : "columns");
        const int last = (rows ? s->h : s->w) - 1;
        // The roughest of 64 neighbouring pairs spread over the picture.
        double inside = 0;
        for (int k = 1; k <= 64; k++) inside = std::max(inside, gap(k * last / 65, k * last / 65 + 1, rows));
        EXPECT_LE(gap(last, 0, rows), inside) << "roughest inside " << inside;
    }
    SDL_DestroySurface(s);
}

}  // namespace
