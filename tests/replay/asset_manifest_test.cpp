// The asset digest taken at run time over an asset root agrees with the one
// the build computed over the files it wrote, and tells a package with a
// file missing from the build's. Each file is read in pieces and no further
// than its loader would read it, so a planted giant costs neither its size
// in memory nor the time to read it.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "replay/asset_manifest.h"
#include "replay/build_identity.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kPackaged[] = {WOLDRUN_PACKAGED_ASSET_FILES};
constexpr const char* kFont = "assets/cinzel.ttf";
constexpr const char* kPng = "assets/generated/dog.png";
constexpr const char* kSvg = "assets/generated/hud-digits.svg";
constexpr uint64_t kGiB = uint64_t{1} << 30;

std::string fresh_dir() {
    std::string dir = (fs::temp_directory_path() / "woldrun-assets-XXXXXX").string();
    return mkdtemp(dir.data()) != nullptr ? dir : std::string();
}

void write_bytes(const std::string& path, const std::string& bytes) {
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path, std::ios::binary | std::ios::trunc).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Bytes that differ from one piece to the next, so that a piece fed twice,
// dropped or out of order changes the digest.
std::string pattern(uint64_t size) {
    std::string s(static_cast<size_t>(size), '\0');
    for (uint64_t i = 0; i < size; ++i) s[static_cast<size_t>(i)] = static_cast<char>((i * i >> 7) ^ (i * 31 + 7));
    return s;
}

// A small asset root: every packaged file, each a few bytes of its own name.
std::string small_root() {
    const std::string dir = fresh_dir();
    if (!dir.empty()) {
        for (const char* p : kPackaged) write_bytes(dir + "/" + p, std::string("bytes of ") + p);
    }
    return dir;
}

// The asset digest of the files under root as the build computes it: by
// cmake/build_identity.py itself. Empty when the script fails.
std::string build_digest(const std::string& root) {
    const std::string work = fresh_dir();
    if (work.empty()) return "";
    write_bytes(work + "/layout.txt", "");
    std::string command = std::string("'") + WOLDRUN_PYTHON + "' '" WOLDRUN_SOURCE_DIR "/cmake/build_identity.py' '" +
                          work + "/out.h' '" WOLDRUN_SOURCE_DIR "' '" + work + "/layout.txt' facts '" + root + "'";
    for (const char* p : kPackaged) command += " '" + root + "/" + p + "'";
    command += " --";
    std::string digest;
    if (std::system(command.c_str()) == 0) {
        std::ifstream in(work + "/out.h");
        std::stringstream text;
        text << in.rdbuf();
        const std::string key = "#define WOLDRUN_ASSET_MANIFEST_SHA256 \"";
        const size_t at = text.str().find(key);
        if (at != std::string::npos) digest = text.str().substr(at + key.size(), 64);
    }
    fs::remove_all(work);
    return digest;
}

// The digest of root with `file` taken away: the line of a file that cannot
// be read, one no build writes. Empty unless the call says so.
std::string digest_without(const std::string& root, const char* file) {
    fs::remove(root + "/" + file);
    char digest[kSha256TextBytes];
    return replay_asset_manifest_digest(root.c_str(), digest) == 0 ? std::string(digest) : std::string();
}

// What the process has read through read(2) and the like, and its peak
// resident size in bytes; the read count is -1 where the kernel keeps none.
int64_t bytes_read() {
    std::ifstream io("/proc/self/io");
    std::string key;
    int64_t value = 0;
    while (io >> key >> value) {
        if (key == "rchar:") return value;
    }
    return -1;
}

int64_t peak_resident_bytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<int64_t>(usage.ru_maxrss) * 1024;
}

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

TEST(AssetManifest, AFolderGivesTheDigestTheBuildComputesOverIt) {
    // Sizes about the piece each file is read in, and the largest file each
    // loader reads (sparse, so cheap to make).
    const uint64_t piece = kReplayAssetPieceBytes;
    const struct {
        const char* what;
        const char* file;
        uint64_t size;
        bool sparse;
    } cases[] = {
        {"the small folder as written", nullptr, 0, false},
        {"an empty sprite", kPng, 0, false},
        {"one byte short of a piece", kSvg, piece - 1, false},
        {"exactly one piece", kPng, piece, false},
        {"one byte past a piece", kFont, piece + 1, false},
        {"several pieces and a part", kPng, 3 * piece + 17, false},
        {"a font of exactly its loader's bound", kFont, replay_asset_file_bound(kFont), true},
        {"a sprite of exactly its loader's bound", kPng, replay_asset_file_bound(kPng), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string root = small_root();
        ASSERT_FALSE(root.empty());
        if (c.file != nullptr) {
            const std::string path = root + "/" + c.file;
            if (c.sparse) {
                fs::resize_file(path, c.size);
            } else {
                write_bytes(path, pattern(c.size));
            }
            ASSERT_EQ(fs::file_size(path), c.size);
        }
        const std::string want = build_digest(root);
        ASSERT_EQ(want.size(), 64u);
        char digest[kSha256TextBytes];
        EXPECT_EQ(replay_asset_manifest_digest(root.c_str(), digest), 1);
        EXPECT_EQ(std::string(digest), want);
        fs::remove_all(root);
    }
}

TEST(AssetManifest, AFilePastItsLoadersBoundIsNotReadAndMatchesNoBuild) {
    ASSERT_EQ(replay_asset_file_bound(kFont), replay_asset_file_bound("assets/woldrun_font.ttf"));
    const struct {
        const char* what;
        const char* file;
        uint64_t size;
    } cases[] = {
        {"a font one byte past its bound", kFont, replay_asset_file_bound(kFont) + 1},
        {"a PNG sprite one byte past its bound", kPng, replay_asset_file_bound(kPng) + 1},
        {"an SVG sprite one byte past its bound", kSvg, replay_asset_file_bound(kSvg) + 1},
        {"a sparse font of 4 GiB", kFont, 4 * kGiB},
        {"a sparse sprite of 4 GiB", kPng, 4 * kGiB},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string root = small_root();
        ASSERT_FALSE(root.empty());
        const std::string path = root + "/" + c.file;
        const std::string missing = digest_without(root, c.file);
        ASSERT_EQ(missing.size(), 64u);

        write_bytes(path, "");
        fs::resize_file(path, c.size);
        const int64_t read_before = bytes_read();
        const int64_t peak_before = peak_resident_bytes();
        char digest[kSha256TextBytes];
        EXPECT_EQ(replay_asset_manifest_digest(root.c_str(), digest), 0);
        EXPECT_EQ(std::string(digest), missing);
        // The other files are a few bytes each: none of this one was read,
        // nor was its size taken in memory.
        if (read_before >= 0) {
            EXPECT_LT(bytes_read() - read_before, int64_t{1} << 20);
        }
        EXPECT_LT(peak_resident_bytes() - peak_before, static_cast<int64_t>(c.size / 2));
        fs::remove_all(root);
    }
}

TEST(AssetManifest, WhatIsNoRegularFileIsUnreadableAndNotWaitedOn) {
    const struct {
        const char* what;
        const char* file;
        bool fifo;  // else a folder
    } cases[] = {
        {"a FIFO under a font's name", kFont, true},
        {"a FIFO under a sprite's name", kPng, true},
        {"a folder under a font's name", kFont, false},
        {"a folder under a sprite's name", kSvg, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string root = small_root();
        ASSERT_FALSE(root.empty());
        const std::string path = root + "/" + c.file;
        const std::string missing = digest_without(root, c.file);
        ASSERT_EQ(missing.size(), 64u);
        if (c.fifo) {
            ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
        } else {
            // Not empty, so nothing could take it for an empty file.
            write_bytes(path + "/inside", pattern(3 * kReplayAssetPieceBytes));
        }
        char digest[kSha256TextBytes];
        EXPECT_EQ(replay_asset_manifest_digest(root.c_str(), digest), 0);
        EXPECT_EQ(std::string(digest), missing);
        fs::remove_all(root);
    }
}

}  // namespace
