#include "gfx/admission/provenance.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/gfx/sprite_test_support.h"

namespace {

// Each case gets its own root folder; the manifest's root is read afresh
// on every call. The process's fixed asset root is made first and the
// variable put back afterwards, so other tests in the process keep theirs.
class ProvenanceTest : public ::testing::Test {
protected:
    void SetUp() override {
        test_asset_root();
        tmp_ = std::make_unique<TempDir>("woldrun-provenance");
        root_ = tmp_->path();
        ASSERT_FALSE(root_.empty());
        setenv("KAVRIN_ASSET_ROOT", root_.c_str(), 1);
    }
    void TearDown() override {
        tmp_.reset();
        setenv("KAVRIN_ASSET_ROOT", test_asset_root().c_str(), 1);
    }
    void write_manifest(const std::string& bytes) {
        std::ofstream(root_ + "/kavrin_provenance.json", std::ios::binary) << bytes;
    }
    std::string path() const { return root_ + "/kavrin_provenance.json"; }

    std::unique_ptr<TempDir> tmp_;
    std::string root_;
    LogCapture log_;
    std::vector<std::string>& lines_ = log_.lines;
};

TEST_F(ProvenanceTest, ManifestIsLoggedExactlyAsRead) {
    write_manifest("{\"source\":\n \"art\"}");
    gfx_log_provenance();
    ASSERT_EQ(lines_.size(), 1u);
    EXPECT_EQ(lines_[0], "Kavrin package provenance: path=" + path() + " manifest={\"source\":\n \"art\"}");
}

TEST_F(ProvenanceTest, MissingManifestIsSilent) {
    gfx_log_provenance();
    EXPECT_TRUE(lines_.empty());
}

TEST_F(ProvenanceTest, SizeLimitAndEmbeddedNul) {
    const std::string full(GFX_PROVENANCE_MAX_BYTES, 'm');
    write_manifest(full);
    gfx_log_provenance();
    ASSERT_EQ(lines_.size(), 1u);
    EXPECT_EQ(lines_[0], "Kavrin package provenance: path=" + path() + " manifest=" + full);

    lines_.clear();
    write_manifest(full + "m");
    gfx_log_provenance();
    ASSERT_EQ(lines_.size(), 1u);
    EXPECT_EQ(lines_[0], "Kavrin package provenance is invalid: manifest exceeds 1048576 bytes path=" + path());

    lines_.clear();
    write_manifest(std::string("{\"a\":1}\0x", 9));
    gfx_log_provenance();
    ASSERT_EQ(lines_.size(), 1u);
    EXPECT_EQ(lines_[0], "Kavrin package provenance is invalid: manifest contains an embedded NUL path=" + path());
}

// A FIFO at the manifest's name (no writer will come) reads as an empty
// manifest at once instead of holding start-up.
TEST_F(ProvenanceTest, AFifoManifestDoesNotWait) {
    ASSERT_EQ(mkfifo(path().c_str(), 0600), 0);
    gfx_log_provenance();
    ASSERT_EQ(lines_.size(), 1u);
    EXPECT_EQ(lines_[0], "Kavrin package provenance: path=" + path() + " manifest=");
}

TEST_F(ProvenanceTest, RootEndingInASeparatorGetsNoSecond) {
    setenv("KAVRIN_ASSET_ROOT", (root_ + "/").c_str(), 1);
    write_manifest("{}");
    gfx_log_provenance();
    ASSERT_EQ(lines_.size(), 1u);
    EXPECT_EQ(lines_[0], "Kavrin package provenance: path=" + path() + " manifest={}");
}

}  // namespace
