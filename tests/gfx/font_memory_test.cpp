// The fonts' files and atlases share one memory budget: a size whose atlas,
// or a file whose bytes, would take the fonts past it is refused with its
// line before anything is allocated, what has room still loads, and a
// refusal is remembered rather than tried again at every use.
#include "gfx/text/font_memory.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "gfx/admission/asset_paths.h"
#include "gfx/text/font_files.h"
#include "tests/gfx/font_test_support.h"
#include "tests/support/temp_dir.h"

namespace {

constexpr uint64_t kMiB = 1u << 20;

// Every character a ten-unit triangle under an 18-unit square box: 95 boxes
// of 1.8 pixels a raster pixel, which at rasters from 114 to 226 pixels no
// atlas below 4096 holds.
constexpr const char* kBigBoxes = "--box 18 18";

class FontMemoryTest : public FontTest {
protected:
    void SetUp() override {
        FontTest::SetUp();
        ASSERT_TRUE(make_hostile_font(tmp_.file("boxes.ttf"), kBigBoxes));
        std::filesystem::copy_file(dejavu_file(kSans), tmp_.file("sans.ttf"));
        setenv("KAVRIN_ASSET_ROOT", tmp_.path().c_str(), 1);
        set_fit(3200.0f, 1440.0f);  // 2/1
        boxes_bytes_ = read_bytes(tmp_.file("boxes.ttf")).size();
    }
    // A sparse file of that many bytes under the asset root.
    void sparse(const char* name, int64_t bytes) {
        FILE* const f = fopen(tmp_.file(name).c_str(), "wb");
        ASSERT_NE(f, nullptr);
        fclose(f);
        ASSERT_EQ(truncate(tmp_.file(name).c_str(), bytes), 0);
    }
    static std::string path_of(const char* name) {
        char out[kFontPathMax];
        EXPECT_EQ(gfx_resolve_asset_path(name, out, kFontPathMax), 1);
        return out;
    }

    TempDir tmp_{"woldrun-font-memory"};
    uint64_t boxes_bytes_ = 0;
};

TEST_F(FontMemoryTest, AtlasesAndFilesShareOneBudget) {
    // Four 4096 atlases (64 MiB each) and their one file fit the budget.
    std::vector<int32_t> big;
    for (const int32_t logical : {60, 70, 80, 90}) {
        std::string log;
        big.push_back(load("boxes.ttf", logical, &log));
        ASSERT_GT(big.back(), 0) << log;
        EXPECT_EQ(slot_of(big.back())->atlas_side, 4096) << logical;
    }
    const uint64_t four = 4 * 64 * kMiB + boxes_bytes_;
    EXPECT_EQ(gfx_font_memory_held(), four);

    // A fifth would hold its coverage bitmap, a band and a 64 MiB texture
    // beside them: past the budget, refused before any is made.
    std::string log;
    EXPECT_EQ(load("boxes.ttf", 100, &log), 0);
    EXPECT_EQ(log, "kavrin_load_font: font memory over budget size=200 atlas=4096 held=" + std::to_string(four) +
                       " needed=" + std::to_string(16 * kMiB + kMiB + 64 * kMiB) + " budget=" +
                       std::to_string(kFontMemoryBudget) + "\n");
    EXPECT_EQ(gfx_font_memory_held(), four);

    // What has room still loads: a body font in a 1024 atlas.
    const int32_t sans = load("sans.ttf", 24, &log);
    ASSERT_GT(sans, 0) << log;
    EXPECT_EQ(slot_of(sans)->atlas_side, 1024);
    const uint64_t with_sans = four + read_bytes(dejavu_file(kSans)).size() + 4 * kMiB;
    EXPECT_EQ(gfx_font_memory_held(), with_sans);

    // A file with no room left for it is refused by its size before a byte
    // is read; one that has room is read (and these zeros are no font).
    const uint64_t room = kFontMemoryBudget - with_sans;
    sparse("large.ttf", static_cast<int64_t>(room) + 1);
    sparse("small.ttf", static_cast<int64_t>(room));
    EXPECT_EQ(load("large.ttf", 24, &log), 0);
    EXPECT_EQ(log, "kavrin_load_font: font memory over budget " + path_of("large.ttf") + " bytes=" +
                       std::to_string(room + 1) + " held=" + std::to_string(with_sans) + " budget=" +
                       std::to_string(kFontMemoryBudget) + "\n");
    EXPECT_EQ(load("small.ttf", 24, &log), 0);
    EXPECT_EQ(log, "kavrin_load_font: stbtt_InitFont failed for " + path_of("small.ttf") + "\n");
    EXPECT_EQ(gfx_font_memory_held(), with_sans);

    // Once a large size goes, its room is there again.
    kavrin_gfx_release_font(big[0]);
    big[0] = load("boxes.ttf", 100, &log);
    ASSERT_GT(big[0], 0) << log;
    EXPECT_EQ(gfx_font_memory_held(), with_sans);

    gfx_fonts_release_all();
    EXPECT_EQ(gfx_font_memory_held(), 0u);
    EXPECT_EQ(gfx_font_files_bytes(), 0u);
}

// A rebake holds the old atlas until the new one is made, so four 4096
// atlases cannot all be baked again at another ratio: each rebake is
// refused once, the font keeps its old atlas, and no later use tries again
// until the ratio changes.
TEST_F(FontMemoryTest, ARebakeOverBudgetIsRefusedOnce) {
    std::vector<int32_t> big;
    for (const int32_t logical : {60, 70, 80, 90}) big.push_back(load("boxes.ttf", logical));
    for (const int32_t h : big) ASSERT_GT(h, 0);
    const uint64_t held = gfx_font_memory_held();
    set_fit(3360.0f, 1512.0f);  // 21/10: every raster still needs 4096
    testing::internal::CaptureStderr();
    EXPECT_EQ(gfx_prepare_font(big[0]), 0);
    const std::string log = testing::internal::GetCapturedStderr();
    size_t lines = 0;
    for (size_t at = log.find("kavrin_load_font: font memory over budget size="); at != std::string::npos;
         at = log.find("kavrin_load_font: font memory over budget size=", at + 1)) {
        ++lines;
    }
    EXPECT_EQ(lines, 4u) << log;
    EXPECT_EQ(gfx_font_memory_held(), held);
    for (const int32_t h : big) {
        EXPECT_NE(slot_of(h)->atlas, nullptr);
        EXPECT_EQ(gfx_font_bake_known_to_fail(gfx_font_from_handle(h)), 1);
    }
    testing::internal::CaptureStderr();
    for (int32_t use = 0; use < 3; ++use) {
        for (const int32_t h : big) EXPECT_EQ(gfx_prepare_font(h), 0);
    }
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    // With the others gone, the one left has room for its rebake at the
    // next ratio.
    for (size_t k = 1; k < big.size(); ++k) kavrin_gfx_release_font(big[k]);
    set_fit(3520.0f, 1584.0f);  // 11/5
    EXPECT_EQ(gfx_prepare_font(big[0]), 1);
    EXPECT_EQ(slot_of(big[0])->raster_size, 132);
    EXPECT_EQ(gfx_font_memory_held(), 64 * kMiB + boxes_bytes_);
}

}  // namespace
