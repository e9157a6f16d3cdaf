/*
 * Checks how asset paths are cleaned up, placed under the asset root and used to read a file's
 * modification time. Normalising works on the text alone, resolving puts the absolute root in
 * front, and the time lookup takes an asset path or an already resolved one. Refusals are reported
 * as 0, so the tests look at the output buffer only after a 1.
 */
#include "gfx/admission/asset_paths.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <utime.h>

#include <string>

#include "tests/gfx/sprite_test_support.h"

namespace {

// Leading parent segments are dropped from a relative path, so a/../../b gives b, but a path
// starting at /assets may not climb out of it. A path that folds to nothing is refused as well.
TEST(AssetPaths, NormalisingFoldsSegmentsAndRefusesEscapes) {
    struct Case {
        const char* path;
        const char* normal;  // null: refused
    };
    const Case cases[] = {
        {"/assets/generated/dog.png", "assets/generated/dog.png"},
        {"/assets", "assets"},
        {"/assets/", "assets"},
        {"/assets//generated/./dog.png", "assets/generated/dog.png"},
        {"/assets/a/../b.png", "assets/b.png"},
        {"/assets\\generated\\dog.png", nullptr},  // not an assets path: an absolute one
        {"/assets/../x.png", nullptr},
        {"/assets/..", nullptr},
        {"/assetsX/a.png", nullptr},
        {"/etc/passwd", nullptr},
        {"\\assets\\x.png", nullptr},
        {"C:/assets/x.png", nullptr},
        {"c:x.png", nullptr},
        {"file:///assets/x.png", nullptr},
        {"sprites/http://x", nullptr},
        {"a/../../b", "b"},
        {"../../x.png", "x.png"},
        {"sprites/./a//b.png", "sprites/a/b.png"},
        {"./.", nullptr},
        {"..", nullptr},
        {"", nullptr},
    };
    for (const Case& c : cases) {
        char out[64];
        const int32_t ok = gfx_normalize_asset_path(c.path, out, sizeof out);
        if (c.normal == nullptr) {
            EXPECT_EQ(ok, 0) << c.path << " gave " << out;
        } else {
            ASSERT_EQ(ok, 1) << c.path;
            EXPECT_STREQ(out, c.normal) << c.path;
        }
    }
}

// The size counts the closing NUL: 11 characters fit in 12 bytes, 12 do not, and a size of 1 has
// no room for any name.
TEST(AssetPaths, AResultThatDoesNotFitIsRefusedNotCut) {
    char out[12];
    EXPECT_EQ(gfx_normalize_asset_path("abc/defg/hi", out, 12), 1);  // 11 bytes and the NUL
    EXPECT_STREQ(out, "abc/defg/hi");
    EXPECT_EQ(gfx_normalize_asset_path("abc/defg/hij", out, 12), 0);
    EXPECT_EQ(gfx_normalize_asset_path("abcdefghijklmn/..", out, 12), 0);
    EXPECT_EQ(gfx_normalize_asset_path("a", out, 1), 0);
    EXPECT_EQ(gfx_normalize_asset_path(nullptr, out, 12), 0);
}

// The assets folder stays in the result, below the root. A backslash separates segments inside a
// relative path, but a leading one is refused.
TEST(AssetPaths, ResolvingJoinsUnderTheAbsoluteRoot) {
    const std::string root = test_asset_root();
    struct Case {
        const char* path;
        const char* below_root;  // null: refused
    };
    const Case cases[] = {
        {"/assets/generated/dog.png", "/assets/generated/dog.png"},
        {"/assets", "/assets"},
        {"sprites/./a//b.png", "/sprites/a/b.png"},
        {"../../x.png", "/x.png"},
        {"a\\b.png", "/a/b.png"},
        {"/assets/../x.png", nullptr},
        {"/assetsX/a.png", nullptr},
        {"/tmp/x.png", nullptr},
        {"D:\\x.png", nullptr},
        {"\\x.png", nullptr},
        {"http://host/x.png", nullptr},
        {"", nullptr},
    };
    for (const Case& c : cases) {
        char out[GFX_ASSET_PATH_MAX];
        const int32_t ok = gfx_resolve_asset_path(c.path, out, sizeof out);
        if (c.below_root == nullptr) {
            EXPECT_EQ(ok, 0) << c.path;
        } else {
            ASSERT_EQ(ok, 1) << c.path;
            EXPECT_EQ(std::string(out), root + c.below_root) << c.path;
        }
    }
    // Exactly as long as the buffer allows, then one byte too long.
    const std::string want = root + "/ab";
    char out[GFX_ASSET_PATH_MAX];
    // The size is the length of the root plus /ab plus the NUL, so one more character no longer
    // fits.
    EXPECT_EQ(gfx_resolve_asset_path("ab", out, static_cast<int32_t>(want.size() + 1)), 1);
    EXPECT_EQ(std::string(out), want);
    EXPECT_EQ(gfx_resolve_asset_path("abc", out, static_cast<int32_t>(want.size() + 1)), 0);
}

TEST(AssetPaths, ModificationTimesOfAssetAndResolvedPaths) {
    const std::string file = asset_file("mtime/a.txt");
    write_text_file(file, "x");
    // The access time comes first and the modification time second; they differ so that a mix-up
    // would show.
    const utimbuf times{1000000000, 1234567890};
    ASSERT_EQ(utime(file.c_str(), &times), 0);
    EXPECT_EQ(gfx_asset_mtime("/assets/mtime/a.txt"), 1234567890);
    EXPECT_EQ(gfx_asset_mtime(file.c_str()), 1234567890);
    EXPECT_EQ(gfx_asset_mtime("/assets/mtime/missing.txt"), 0);
    // A refused path gives 0 just as a missing file does, so callers cannot tell the two apart.
    EXPECT_EQ(gfx_asset_mtime("/assets/../mtime/a.txt"), 0);
}

}  // namespace
