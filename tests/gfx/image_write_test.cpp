/*
 * Checks the checksums and the PNG and BMP writers by reading back the bytes they leave on disk.
 * Small pictures are compared byte for byte or walked block by block, which pins the layout and
 * the size functions. The remaining tests are about the target path: bad arguments, things that
 * are not regular files, very long names and a full disk. They look at the directory as well as
 * the return value, 1 for written and 0 for refused, because a failed write must leave neither a
 * damaged picture nor a stray temporary file.
 */
#include "gfx/capture/image_write.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include "gfx/capture/checksums.h"
#include "tests/support/temp_dir.h"

namespace {

// A file that cannot be opened gives an empty vector and no error, so callers check the writer's
// result or compare the content.
std::vector<uint8_t> read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Reads a big-endian number, the byte order of PNG. There is no bounds check: at + 3 must lie
// inside the vector.
uint32_t be32(const std::vector<uint8_t>& d, size_t at) {
    return uint32_t(d[at]) << 24 | uint32_t(d[at + 1]) << 16 | uint32_t(d[at + 2]) << 8 | d[at + 3];
}

class ImageWriteTest : public ::testing::Test {
protected:
    void SetUp() override {
        tmp_ = std::make_unique<TempDir>("woldrun-image-write");
        dir_ = tmp_->path();
    }
    void TearDown() override { tmp_.reset(); }
    // Returns a new string, so a c_str() taken from it directly lasts until the end of that full
    // expression and no longer.
    std::string path(const char* name) const { return (dir_ / name).string(); }

    std::unique_ptr<TempDir> tmp_;
    std::filesystem::path dir_;
};

TEST(ChecksumsTest, KnownValues) {
    struct Case {
        std::string bytes;
        uint32_t crc, adler;
    };
    std::string long_bytes;
    // 25600 bytes are the values 0 to 255 repeated 100 times.
    for (int32_t i = 0; i < 25600; ++i) long_bytes.push_back(static_cast<char>(i & 0xFF));
    const Case cases[] = {
        {"", 0x00000000u, 0x00000001u},
        {"123456789", 0xCBF43926u, 0x091E01DEu},
        {"Wikipedia", 0xADAAC02Eu, 0x11E60398u},
        {"IEND", 0xAE426082u, 0x02D70121u},
        // Longer than one stretch of the Adler sums.
        {long_bytes, 0x130F4D3Bu, 0x747FD0E0u},
    };
    for (const Case& c : cases) {
        const auto* p = reinterpret_cast<const uint8_t*>(c.bytes.data());
        // crc32_of gives the finished value, while crc32_update works on the raw register: it
        // starts at 0xFFFFFFFF and the caller inverts the result at the end. The Adler sum starts
        // at 1 and needs no last step.
        EXPECT_EQ(crc32_of(p, c.bytes.size()), c.crc) << c.bytes.size();
        EXPECT_EQ(adler32_update(1, p, c.bytes.size()), c.adler) << c.bytes.size();
        // Continuing over two halves is the same as one pass.
        const size_t half = c.bytes.size() / 2;
        // The register from the first half goes in uninverted; inverting between the halves would
        // change the result. For nine bytes the split is 4 and 5, for the empty string 0 and 0.
        EXPECT_EQ(~crc32_update(crc32_update(0xFFFFFFFFu, p, half), p + half, c.bytes.size() - half), c.crc);
        EXPECT_EQ(adler32_update(adler32_update(1, p, half), p + half, c.bytes.size() - half), c.adler);
    }
}

TEST_F(ImageWriteTest, OnePixelPngIsExactly73Bytes) {
    // The bytes are B, G, R, A, so the file holds 3, 2, 1, 4 after the filter byte 0. The low
    // Adler sum is 1 + 0 + 3 + 2 + 1 + 4 = 11 (0x0B) and the high one 1 + 4 + 6 + 7 + 11 = 29
    // (0x1D).
    const uint8_t bgra[4] = {1, 2, 3, 4};
    ASSERT_EQ(png_write_rgba(path("one.png").c_str(), 1, 1, bgra), 1);
    // Signature, IHDR, one IDAT with one final stored block holding the
    // filter byte and R, G, B, A, its Adler-32, and IEND; CRCs from zlib.
    const std::vector<uint8_t> expected = {
        0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x48, 0x44,
        0x52, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x08, 0x06, 0x00, 0x00, 0x00, 0x1F,
        0x15, 0xC4, 0x89, 0x00, 0x00, 0x00, 0x10, 0x49, 0x44, 0x41, 0x54, 0x78, 0x01, 0x01, 0x05,
        0x00, 0xFA, 0xFF, 0x00, 0x03, 0x02, 0x01, 0x04, 0x00, 0x1D, 0x00, 0x0B, 0xB1, 0x54, 0xED,
        0x41, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4E, 0x44, 0xAE, 0x42, 0x60, 0x82};
    EXPECT_EQ(read_file(path("one.png")), expected);
    // 8 for the signature, 25 for IHDR, 12 + 16 for IDAT and 12 for IEND make 73. The 16 are 2
    // bytes of zlib header, 5 of block header, 5 of data and 4 of Adler-32.
    EXPECT_EQ(png_file_size(1, 1), 73u);
}

TEST_F(ImageWriteTest, StoredBlocksSplitAt65535Bytes) {
    struct Case {
        int32_t w, h;
        std::vector<uint32_t> blocks;
    };
    // The raw size is height x (1 + 4 x width), one filter byte per row. For 16383 x 4 that is 4 x
    // 65533 = 262132, which is three full blocks of 65535 and a rest of 65527.
    const Case cases[] = {
        {5461, 3, {65535}},        // raw size exactly 65,535: one final block
        {16384, 1, {65535, 2}},    // 65,537
        {1, 1, {5}},
        {16383, 4, {65535, 65535, 65535, 65527}},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> pixels(size_t(c.w) * c.h * 4);
        // The multiplication wraps at 256, so neighbouring bytes differ and a swapped channel
        // shows up.
        for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = uint8_t(i * 7);
        ASSERT_EQ(png_write_rgba(path("b.png").c_str(), c.w, c.h, pixels.data()), 1);
        const std::vector<uint8_t> d = read_file(path("b.png"));
        // An assertion and not an expectation, as the code below indexes into the file without
        // bounds checks.
        ASSERT_EQ(d.size(), png_file_size(c.w, c.h));
        ASSERT_EQ(be32(d, 33), png_zlib_size(png_raw_size(c.w, c.h)));  // IDAT length
        // 33 bytes of signature and IHDR, 8 of IDAT length and type and 2 of zlib header put the
        // first block at offset 43.
        size_t at = 33 + 8 + 2;
        for (size_t b = 0; b < c.blocks.size(); ++b) {
            // The first byte of a stored block is 1 on the last block and 0 on the ones before it.
            EXPECT_EQ(d[at], b + 1 == c.blocks.size() ? 1 : 0) << c.w;
            // Deflate stores the length low byte first, unlike the big-endian numbers of PNG, and
            // follows it with its complement, so the two must XOR to 0xFFFF.
            const uint32_t n = d[at + 1] | uint32_t(d[at + 2]) << 8;
            const uint32_t nn = d[at + 3] | uint32_t(d[at + 4]) << 8;
            EXPECT_EQ(n, c.blocks[b]) << c.w;
            EXPECT_EQ(n ^ nn, 0xFFFFu) << c.w;
            // Steps over the 5 header bytes and the data to the next block.
            at += 5 + n;
        }
        // The first pixel, in R, G, B, A order after the filter byte.
        EXPECT_EQ(d[33 + 8 + 2 + 5], 0);
        // Red is the third byte in the B, G, R, A input and comes first in the file; blue goes the
        // other way.
        EXPECT_EQ(d[33 + 8 + 2 + 6], pixels[2]);
        EXPECT_EQ(d[33 + 8 + 2 + 8], pixels[0]);
        EXPECT_EQ(d[33 + 8 + 2 + 9], pixels[3]);
    }
}

TEST_F(ImageWriteTest, TwoByTwoBmp) {
    const uint8_t bgra[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    ASSERT_EQ(bmp_write_bgra(path("two.bmp").c_str(), 2, 2, bgra), 1);
    const std::vector<uint8_t> d = read_file(path("two.bmp"));
    std::vector<uint8_t> expected = {
        'B', 'M', 70, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0,              // file header
        40, 0, 0, 0, 2, 0, 0, 0, 0xFE, 0xFF, 0xFF, 0xFF, 1, 0, 32, 0,  // size, w, -h, planes, bpp
        0, 0, 0, 0, 16, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    // The pixels follow unchanged: a 32-bit BMP keeps the B, G, R, A order, the negative height
    // puts the top row first, and rows of 8 bytes need no padding. 54 + 16 gives the 70 bytes.
    expected.insert(expected.end(), bgra, bgra + 16);
    EXPECT_EQ(d, expected);
    EXPECT_EQ(bmp_file_size(2, 2), 70u);
}

TEST_F(ImageWriteTest, RefusalsLeaveNoFile) {
    const uint8_t px[4] = {};
    // Kept in a named string because the table below stores its c_str() pointer.
    const std::string missing = path("no/such/dir/x");
    struct Case {
        const char* what;
        const char* path;
        int32_t w, h;
        const uint8_t* pixels;
    };
    const Case cases[] = {
        {"null path", nullptr, 1, 1, px},
        {"empty path", "", 1, 1, px},
        {"zero width", missing.c_str(), 0, 1, px},
        {"negative height", missing.c_str(), 1, -1, px},
        {"no pixels", missing.c_str(), 1, 1, nullptr},
        {"unopenable", missing.c_str(), 1, 1, px},
        // Sizes beyond 32 bits are refused before anything is allocated.
        {"too large", missing.c_str(), 2147483647, 2147483647, px},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(png_write_rgba(c.path, c.w, c.h, c.pixels), 0) << c.what;
        EXPECT_EQ(bmp_write_bgra(c.path, c.w, c.h, c.pixels), 0) << c.what;
    }
    // The writers must not create missing parent directories either.
    EXPECT_FALSE(std::filesystem::exists(path("no")));
    // A path that cannot be opened for writing is never deleted.
    std::filesystem::create_directories(path("keep"));
    EXPECT_EQ(png_write_rgba(path("keep").c_str(), 1, 1, px), 0);
    EXPECT_EQ(bmp_write_bgra(path("keep").c_str(), 1, 1, px), 0);
    EXPECT_TRUE(std::filesystem::is_directory(path("keep")));
}

using Writer = int32_t (*)(const char*, int32_t, int32_t, const uint8_t*);
// The name is also used as the file extension, and one test counts on its being three letters
// long.
const struct {
    const char* name;
    Writer write;
} kWriters[] = {{"png", png_write_rgba}, {"bmp", bmp_write_bgra}};

// Sorted, since a directory iterator gives no fixed order and the results are compared with lists.
std::vector<std::string> entries(const std::filesystem::path& dir) {
    std::vector<std::string> out;
    for (const auto& e : std::filesystem::directory_iterator(dir)) out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
}

TEST_F(ImageWriteTest, OnlyARegularFileIsReplaced) {
    const uint8_t px[4] = {1, 2, 3, 4};
    const std::string victim = path("victim");
    {
        // The unnamed stream is closed at the end of the statement, so the text is on disk before
        // the writers run.
        std::ofstream(victim) << "not a picture";
    }
    // The always-full device (character device 1, 7) made here where the
    // machine allows; a FIFO with a reader attached otherwise, so that a
    // writer that opens it does not block.
    const std::string device = path("device");
    // Making a device node takes a privilege that ordinary users lack, so failure here is expected
    // and leads to the FIFO.
    const bool is_device = mknod(device.c_str(), S_IFCHR | 0600, makedev(1, 7)) == 0;
    if (!is_device) {
        ASSERT_EQ(mkfifo(device.c_str(), 0600), 0);
    }
    // With O_NONBLOCK the read end opens at once, without waiting for a writer. It stays open
    // until the end of the test.
    const int reader = is_device ? -1 : open(device.c_str(), O_RDONLY | O_NONBLOCK);
    std::filesystem::create_symlink(victim, path("link"));
    // Its target does not exist, so a writer that followed the link would create it; the check for
    // "nowhere" below would notice.
    std::filesystem::create_symlink(path("nowhere"), path("dangling"));
    std::filesystem::create_directories(path("folder"));

    for (const auto& w : kWriters) {
        for (const char* name : {"device", "link", "dangling", "folder"}) {
            SCOPED_TRACE(std::string(w.name) + " over " + name);
            testing::internal::CaptureStderr();
            EXPECT_EQ(w.write(path(name).c_str(), 1, 1, px), 0);
            const std::string log = testing::internal::GetCapturedStderr();
            EXPECT_NE(log.find("Kavrin screenshot target is not a regular file: " + path(name)), std::string::npos)
                << log;
        }
    }
    struct stat st;
    // lstat looks at the entry itself and does not follow a link that might have taken its place.
    ASSERT_EQ(lstat(device.c_str(), &st), 0);
    EXPECT_TRUE(is_device ? S_ISCHR(st.st_mode) : S_ISFIFO(st.st_mode));
    EXPECT_TRUE(std::filesystem::is_symlink(path("link")));
    EXPECT_TRUE(std::filesystem::is_symlink(path("dangling")));
    EXPECT_FALSE(std::filesystem::exists(path("nowhere")));
    EXPECT_TRUE(std::filesystem::is_directory(path("folder")));
    std::ifstream in(victim);
    // The old text proves that nothing was written through the link.
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()), "not a picture");
    // The full list also rules out temporary files left behind by the eight refused writes.
    EXPECT_EQ(entries(dir_), (std::vector<std::string>{"dangling", "device", "folder", "link", "victim"}));
    if (reader >= 0) close(reader);
}

// Every name the file system takes can be written: the temporary file's
// suffix must not push a long name past the 255 bytes one name may have.
TEST_F(ImageWriteTest, NamesUpToTheFileSystemLimitAreWritten) {
    const uint8_t px[4] = {1, 2, 3, 4};
    for (const size_t length : {size_t(200), size_t(230), size_t(245), size_t(250), size_t(255)}) {
        for (const auto& w : kWriters) {
            // The dot and a three-letter extension make up the 4 bytes taken off, so the name has
            // exactly the given length.
            const std::string name = std::string(length - 4, 'n') + "." + w.name;
            SCOPED_TRACE(std::string(w.name) + " name of " + std::to_string(length) + " bytes");
            const std::string target = path(name.c_str());
            EXPECT_EQ(w.write(target.c_str(), 1, 1, px), 1);
            // A second write replaces the first.
            EXPECT_EQ(w.write(target.c_str(), 1, 1, px), 1);
            EXPECT_EQ(entries(dir_), std::vector<std::string>{name});
            // Removed so that the next round again finds a single entry.
            std::filesystem::remove(target);
        }
    }
}

// Runs in a child process: a 64 KiB file system of its own (a tmpfs in a
// private mount namespace) where the machine allows, else a 64 KiB file
// size limit. Returns what went wrong, empty when nothing did.
std::string full_disk_keeps_old_pictures(const std::string& dir) {
    // The steps run in order and stop at the first failure. Marking the mounts private keeps the
    // tmpfs from spreading to the parent's namespace. It covers the directory just for this
    // process.
    const bool mounted = unshare(CLONE_NEWNS) == 0 &&
                         mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
                         mount("tmpfs", dir.c_str(), "tmpfs", 0, "size=64k") == 0;
    if (!mounted) {
        // By default SIGXFSZ kills the process when the limit is passed; ignored, it lets the
        // write fail with an error the writer can handle.
        signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{64 * 1024, 64 * 1024};
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0) return "no way to limit the space";
    }
    std::string problems;
    const std::vector<uint8_t> small(4, 9);
    const std::vector<uint8_t> large(size_t(200) * 200 * 4, 7);  // 160 KB: does not fit
    for (const auto& w : kWriters) {
        const std::string target = dir + "/shot." + w.name;
        // Problems are gathered as text, because a test failure recorded in the child would not
        // reach the parent's results.
        if (w.write(target.c_str(), 1, 1, small.data()) != 1) problems += std::string(w.name) + ": small write failed; ";
        const std::vector<uint8_t> before = read_file(target);
        if (w.write(target.c_str(), 200, 200, large.data()) != 0) problems += std::string(w.name) + ": no failure; ";
        if (read_file(target) != before) problems += std::string(w.name) + ": old picture changed; ";
    }
    // This check catches a half-written temporary file that a failed write did not remove.
    if (entries(dir) != std::vector<std::string>{"shot.bmp", "shot.png"}) problems += "other files left; ";
    return problems;
}

TEST_F(ImageWriteTest, AFullDiskKeepsThePictureThatWasThere) {
    const std::string small = path("small");
    std::filesystem::create_directories(small);
    int pipe_fds[2];
    ASSERT_EQ(pipe(pipe_fds), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(pipe_fds[0]);
        const std::string problems = full_disk_keeps_old_pictures(small);
        const ssize_t n = write(pipe_fds[1], problems.data(), problems.size());
        // _exit skips destructors and exit handlers, so the child neither cleans up the parent's
        // fixture nor carries on with the test program.
        _exit(n == static_cast<ssize_t>(problems.size()) ? 0 : 1);
    }
    // The parent's copy of the write end has to go, or read would never report the end of the
    // data.
    close(pipe_fds[1]);
    std::string problems;
    char buffer[256];
    // The pipe is drained before waitpid: a child blocked on a full pipe could not exit, and both
    // would wait forever.
    for (ssize_t n; (n = read(pipe_fds[0], buffer, sizeof buffer)) > 0;) problems.append(buffer, size_t(n));
    close(pipe_fds[0]);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(problems, "");
}

}  // namespace
