// Font files whose table directory is sound but whose insides are not: the
// checks before stb_truetype refuse them (the loader logs its InitFont
// line), and fonts as they are shipped and installed still pass.
#include "gfx/admission/font_check.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "gfx/admission/asset_paths.h"
#include "tests/gfx/font_test_support.h"
#include "tests/support/temp_dir.h"

namespace {

const std::string kCinzel = std::string(WOLDRUN_BINARY_DIR) + "/app/assets/cinzel.ttf";
const std::string kBody = std::string(WOLDRUN_BINARY_DIR) + "/app/assets/woldrun_font.ttf";

using Bytes = std::vector<uint8_t>;

uint32_t get(const Bytes& b, size_t at, int32_t n) {
    uint32_t v = 0;
    for (int32_t i = 0; i < n; ++i) v = v << 8 | b[at + i];
    return v;
}

void put(Bytes& b, size_t at, int32_t n, uint32_t v) {
    for (int32_t i = n - 1; i >= 0; --i, v >>= 8) b[at + i] = static_cast<uint8_t>(v);
}

struct Table {
    size_t offset, length;
};

std::map<std::string, Table> tables_of(const Bytes& b) {
    std::map<std::string, Table> out;
    for (uint32_t t = 0; t < get(b, 4, 2); ++t) {
        const size_t record = 12 + 16 * t;
        out.emplace(std::string(b.begin() + record, b.begin() + record + 4),
                    Table{get(b, record + 8, 4), get(b, record + 12, 4)});
    }
    return out;
}

bool sound(const Bytes& b) { return gfx_font_file_is_sound(b.data(), static_cast<int64_t>(b.size())) == 1; }

TEST(FontCheck, ShippedAndInstalledFontsPass) {
    for (const std::string& file : {kCinzel, kBody, dejavu_file(kSans), dejavu_file(kSerif)}) {
        const Bytes b = read_bytes(file);
        ASSERT_FALSE(b.empty()) << file;
        EXPECT_TRUE(sound(b)) << file;
    }
}

// The faults stb_truetype would follow into a crash, a wild read or a
// division by zero, each planted in an otherwise whole copy of Cinzel.
struct Fault {
    const char* what;
    std::function<void(Bytes&, const std::map<std::string, Table>&)> plant;
};

const Fault kFaults[] = {
    {"every cmap subtable offset far past the file",
     [](Bytes& b, const auto& t) {
         const size_t cmap = t.at("cmap").offset;
         for (uint32_t i = 0; i < get(b, cmap + 2, 2); ++i) put(b, cmap + 4 + 8 * i + 4, 4, 0x7ff00000);
     }},
    {"alternate loca entries past the file's end",
     [](Bytes& b, const auto& t) {
         const Table loca = t.at("loca");
         const int32_t entry = get(b, t.at("head").offset + 50, 2) == 0 ? 2 : 4;
         for (size_t i = 1; i < loca.length / entry; i += 2) put(b, loca.offset + i * entry, entry, 0xFFFFFFFFu);
     }},
    {"hhea ascent, descent and line gap all 0",
     [](Bytes& b, const auto& t) { put(b, t.at("hhea").offset + 4, 6, 0); }},
    {"no long horizontal metrics", [](Bytes& b, const auto& t) { put(b, t.at("hhea").offset + 34, 2, 0); }},
    {"a loca format that does not exist", [](Bytes& b, const auto& t) { put(b, t.at("head").offset + 50, 2, 2); }},
    {"no glyphs", [](Bytes& b, const auto& t) { put(b, t.at("maxp").offset + 4, 2, 0); }},
    // An OpenType font with CFF outlines: the 'OTTO' tag and no glyf table.
    {"CFF outlines",
     [](Bytes& b, const auto&) {
         put(b, 0, 4, 0x4F54544Fu);
         for (uint32_t t = 0; t < get(b, 4, 2); ++t) {
             if (get(b, 12 + 16 * t, 4) == 0x676C7966u) put(b, 12 + 16 * t, 4, 0x43464620u);  // 'glyf' -> 'CFF '
         }
     }},
    // Single bytes inside loca that sent the baker into a wild read and a
    // heap overrun.
    {"byte 1689 set to 0x80", [](Bytes& b, const auto&) { b[1689] = 0x80; }},
    {"byte 1586 set to 0x7f", [](Bytes& b, const auto&) { b[1586] = 0x7f; }},
    {"the second half cut off", [](Bytes& b, const auto&) { b.resize(b.size() / 2); }},
};

TEST_F(FontTest, FaultsInsideTheTablesAreRefusedBeforeStbTruetype) {
    const Bytes cinzel = read_bytes(kCinzel);
    ASSERT_FALSE(cinzel.empty());
    const auto tables = tables_of(cinzel);
    const TempDir tmp("woldrun-font-faults");
    setenv("KAVRIN_ASSET_ROOT", tmp.path().c_str(), 1);
    int32_t n = 0;
    for (const Fault& f : kFaults) {
        SCOPED_TRACE(f.what);
        Bytes b = cinzel;
        f.plant(b, tables);
        EXPECT_FALSE(sound(b));
        const std::string name = "fault-" + std::to_string(n++) + ".ttf";
        FILE* const out = fopen(tmp.file(name).c_str(), "wb");
        ASSERT_NE(out, nullptr);
        ASSERT_EQ(fwrite(b.data(), 1, b.size(), out), b.size());
        fclose(out);
        char path[kFontPathMax];
        ASSERT_EQ(gfx_resolve_asset_path(name.c_str(), path, kFontPathMax), 1);
        std::string log;
        EXPECT_EQ(load(name.c_str(), 24, &log), 0);
        EXPECT_EQ(log, "kavrin_load_font: stbtt_InitFont failed for " + std::string(path) + "\n");
    }
}

// Compound glyphs as stb_truetype expands them: every component anew
// wherever it is reached, each append copying the array built so far, and
// recursing without a bound. The hostile ones are a few kilobytes that ask
// for minutes, or for ever; each is refused before stb_truetype reads an
// outline, whatever order its glyphs are met in. Beside each budget a font
// at or well within it, which still loads and bakes as stb_truetype bakes.
struct Composite {
    const char* what;
    const char* args;
    bool sound;
};
const Composite kComposites[] = {
    {"a tree ten wide a level over an empty glyph, 8 levels: 10^8 lookups a character", "--fan-out 8", false},
    {"the same tree 3 levels deep: 1,111 lookups", "--fan-out 3", false},
    {"the same tree 2 levels deep: 111 lookups", "--fan-out 2", true},
    {"one compound of 60,000 one-point components: billions of vertices copied", "--wide 60000", false},
    {"one compound of 20,000 one-point components", "--wide 20000", false},
    {"one compound of 65 one-point components", "--wide 65", false},
    {"one compound of 64 one-point components", "--wide 64", true},
    {"64 components of a 4,000-point glyph: 8 million vertices copied", "--wide 64 --leaf-points 4000", false},
    {"95 glyphs each two of the one before, one a character: 2^95 lookups", "--doubling", false},
    // Character 32's glyph is checked first at the top, then reached again
    // below character 33's chain.
    {"a glyph 5 deep reached again 4 below the top: 9 deep", "--late-depth 5 4", false},
    {"a glyph 4 deep reached again 4 below the top: 8 deep", "--late-depth 4 4", true},
    {"letters and accents placed, moved, scaled and nested two deep", "--accented", true},
};

TEST_F(FontTest, CompoundGlyphsAreBoundedBeforeStbTruetypeExpandsThem) {
    const TempDir tmp("woldrun-font-composites");
    setenv("KAVRIN_ASSET_ROOT", tmp.path().c_str(), 1);
    int32_t n = 0;
    for (const Composite& c : kComposites) {
        SCOPED_TRACE(c.what);
        const std::string name = "composite-" + std::to_string(n++) + ".ttf";
        ASSERT_TRUE(make_hostile_font(tmp.file(name), c.args));
        const Bytes b = read_bytes(tmp.file(name));
        ASSERT_FALSE(b.empty());
        EXPECT_EQ(sound(b), c.sound);
        char path[kFontPathMax];
        ASSERT_EQ(gfx_resolve_asset_path(name.c_str(), path, kFontPathMax), 1);
        std::string log;
        const int32_t h = load(name.c_str(), 24, &log);
        if (!c.sound) {
            EXPECT_EQ(h, 0);
            EXPECT_EQ(log, "kavrin_load_font: stbtt_InitFont failed for " + std::string(path) + "\n");
            continue;
        }
        ASSERT_GT(h, 0) << log;
        const FontSlot* f = gfx_font_slot(gfx_font_from_handle(h));
        std::vector<uint8_t> bitmap(static_cast<size_t>(f->atlas_side) * f->atlas_side);
        stbtt_bakedchar baked[kFontCharCount];
        ASSERT_GT(stbtt_BakeFontBitmap(b.data(), 0, static_cast<float>(f->raster_size), bitmap.data(), f->atlas_side,
                                       f->atlas_side, kFontFirstChar, kFontCharCount, baked),
                  0);
        EXPECT_EQ(memcmp(f->baked, baked, sizeof baked), 0);
        kavrin_gfx_release_font(h);
    }
}

// What is no regular file is refused at once by its open descriptor: a
// FIFO would block every size's load, and a folder's "size" asked malloc
// for the largest allocation there is.
TEST_F(FontTest, OnlyRegularFilesAreRead) {
    const TempDir tmp("woldrun-font-kinds");
    setenv("KAVRIN_ASSET_ROOT", tmp.path().c_str(), 1);
    ASSERT_EQ(mkfifo(tmp.file("fifo.ttf").c_str(), 0600), 0);
    ASSERT_EQ(mkdir(tmp.file("folder.ttf").c_str(), 0700), 0);
    for (const char* name : {"fifo.ttf", "folder.ttf"}) {
        char path[kFontPathMax];
        ASSERT_EQ(gfx_resolve_asset_path(name, path, kFontPathMax), 1);
        for (const int32_t size : {24, 60}) {
            std::string log;
            EXPECT_EQ(load(name, size, &log), 0) << name;
            EXPECT_EQ(log, "kavrin_load_font: failed to open " + std::string(path) + "\n") << name;
        }
    }
    // A file far larger than any font (sparse: it takes no room) is refused
    // by its size before a byte is read; one at the bound is read.
    for (const auto& [bytes, refused] : {std::pair(100000000000LL, true), std::pair(67108865LL, true),
                                         std::pair(67108864LL, false)}) {
        SCOPED_TRACE(std::to_string(bytes) + " bytes");
        FILE* const f = fopen(tmp.file("sparse.ttf").c_str(), "wb");
        ASSERT_NE(f, nullptr);
        fclose(f);
        ASSERT_EQ(truncate(tmp.file("sparse.ttf").c_str(), bytes), 0);
        char path[kFontPathMax];
        ASSERT_EQ(gfx_resolve_asset_path("sparse.ttf", path, kFontPathMax), 1);
        std::string log;
        EXPECT_EQ(load("sparse.ttf", 24, &log), 0);
        EXPECT_EQ(log, refused ? "kavrin_load_font: font too large " + std::string(path) + " bytes=" +
                                     std::to_string(bytes) + " limit=67108864\n"
                               : "kavrin_load_font: stbtt_InitFont failed for " + std::string(path) + "\n");
    }
}

}  // namespace
