// The asset digest taken at run time over an asset root agrees with the one
// the build computed over the files it wrote, and tells a package with a
// file missing from the build's.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "replay/asset_manifest.h"

namespace {

namespace fs = std::filesystem;

TEST(AssetManifest, TheBuildsOwnAssetRootGivesTheBuildsDigest) {
    char digest[kSha256TextBytes];
    ASSERT_EQ(replay_asset_manifest_digest(WOLDRUN_BINARY_DIR "/app", digest), 1);
    ASSERT_NE(replay_identity()->asset_manifest_sha256, nullptr);
    EXPECT_STREQ(digest, replay_identity()->asset_manifest_sha256);
    EXPECT_STREQ(replay_packaged_identity(WOLDRUN_BINARY_DIR "/app")->asset_manifest_sha256, digest);
}

TEST(AssetManifest, AMissingOrChangedFileGivesAnotherDigest) {
    std::string dir = (fs::temp_directory_path() / "woldrun-assets-XXXXXX").string();
    ASSERT_NE(mkdtemp(dir.data()), nullptr);
    fs::copy(WOLDRUN_BINARY_DIR "/app", dir, fs::copy_options::recursive);
    char digest[kSha256TextBytes];
    // The licences are not read by the game: they are not in the manifest.
    fs::remove(dir + "/assets/cinzel.LICENSE.txt");
    EXPECT_EQ(replay_asset_manifest_digest(dir.c_str(), digest), 1);
    EXPECT_STREQ(digest, replay_identity()->asset_manifest_sha256);

    fs::resize_file(dir + "/assets/generated/hud-digits.svg", fs::file_size(dir + "/assets/generated/hud-digits.svg") - 1);
    EXPECT_EQ(replay_asset_manifest_digest(dir.c_str(), digest), 1);
    EXPECT_STRNE(digest, replay_identity()->asset_manifest_sha256);

    fs::remove(dir + "/assets/woldrun_font.ttf");
    char missing[kSha256TextBytes];
    EXPECT_EQ(replay_asset_manifest_digest(dir.c_str(), missing), 0);
    EXPECT_STRNE(missing, digest);
    // A FIFO in a file's place is not waited on.
    ASSERT_EQ(mkfifo((dir + "/assets/woldrun_font.ttf").c_str(), 0600), 0);
    char fifo[kSha256TextBytes];
    EXPECT_EQ(replay_asset_manifest_digest(dir.c_str(), fifo), 0);
    EXPECT_STREQ(fifo, missing);
    fs::remove_all(dir);
}

}  // namespace
