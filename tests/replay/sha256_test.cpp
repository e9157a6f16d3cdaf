/*
 * Checks the SHA-256 code against published digests and its two block functions against each
 * other. digest_of runs a message through init, update and final in pieces of a chosen size, so
 * one expected digest covers many ways of splitting the input. The chosen block function is state
 * shared by the whole process, so the fixture and the comparison test note the current one first
 * and select it again at the end; the start-up test relies on that, because it reads the choice as
 * it finds it.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "replay/sha256.h"

namespace {

// piece must not be 0, or the loop would never advance. The last piece is cut to what remains: 119
// bytes in pieces of 65 go in as 65 and 54. An empty message makes no update call at all.
std::string digest_of(const std::string& message, size_t piece) {
    Sha256 sha;
    sha256_init(&sha);
    for (size_t at = 0; at < message.size(); at += piece) {
        sha256_update(&sha, message.data() + at, std::min(piece, message.size() - at));
    }
    char text[kSha256TextBytes];
    sha256_final_text(&sha, text);
    return text;
}

// The names also become the suffixes of the parameterized tests, where GoogleTest accepts only
// letters, digits and underscores.
const char* engine_name(Sha256Engine engine) {
    return engine == Sha256Engine::x86_sha ? "x86_sha" : "portable";
}

// Runs a test with one block function chosen, and puts back the one chosen
// at start-up afterwards.
class Sha256EngineTest : public testing::TestWithParam<Sha256Engine> {
protected:
    void SetUp() override {
        // Saved before the selection is tried, since TearDown runs even when SetUp skips the test
        // and would otherwise select the default below.
        chosen_ = sha256_engine();
        if (!sha256_select_engine(GetParam())) {
            GTEST_SKIP() << "this processor has no " << engine_name(GetParam())
                         << " block function (x86 SHA extensions with SSE4.1)";
        }
        ASSERT_EQ(sha256_engine(), GetParam());
    }
    void TearDown() override { sha256_select_engine(chosen_); }

private:
    Sha256Engine chosen_ = Sha256Engine::portable;
};

// The standard test vectors, fed whole and in awkward pieces (so that the
// pending-block path and the whole-block path both run).
TEST_P(Sha256EngineTest, StandardVectors) {
    std::string bytes256;
    for (int r = 0; r < 3; ++r) {
        for (int b = 0; b < 256; ++b) bytes256.push_back(static_cast<char>(b));
    }
    const struct {
        std::string message;
        const char* digest;
    } cases[] = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {"abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrlmnopqrsmnopqrstnopqrstu",
         "cf5b16a778af8380036ce59e7b0492370b249b11e8f07a51afac45037afee9d1"},
        {std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
        // 55, 56, 64 and 119 bytes: the edges of the padding.
        {std::string(55, 'q'), "85528b5baff5639cb8e7daca79d085ac29ac0978e873ed7527158616b2b6c379"},
        {std::string(56, 'q'), "f8ce2f8d6990c639668fe404262f35ed72d8bb145ad6bae786af7284447386df"},
        {std::string(64, 'q'), "ee8e658590c9a5e119400a774415a01db104de1ee6e2c29ec69aa73ef46544d2"},
        {std::string(119, 'q'), "c8bc8a6e9626586bb888ad131d44ed2bd37fc608e902904ade3c566c4208e6ca"},
        // Every byte value, high bits included, across twelve blocks.
        {bytes256, "f3a25aa93aa2fbba28d79260535bbd6a5eb0fc1c24a8b0f04e12b484c1dfe363"},
    };
    for (const auto& c : cases) {
        // With 64-byte blocks, 63 and 65 move the split point by one byte per call, 640 is ten
        // whole blocks, and 1000000 takes every message here in a single call.
        for (size_t piece : {size_t{1000000}, size_t{1}, size_t{63}, size_t{65}, size_t{640}}) {
            EXPECT_EQ(digest_of(c.message, piece), c.digest) << c.message.size() << " bytes in " << piece;
        }
    }
}

TEST_P(Sha256EngineTest, U64IsEightBytesLeastSignificantFirst) {
    Sha256 a, b;
    sha256_init(&a);
    sha256_init(&b);
    sha256_update_u64(&a, 0x0102030405060708ull);
    const unsigned char bytes[8] = {8, 7, 6, 5, 4, 3, 2, 1};
    sha256_update(&b, bytes, 8);
    char ta[kSha256TextBytes], tb[kSha256TextBytes];
    sha256_final_text(&a, ta);
    sha256_final_text(&b, tb);
    EXPECT_STREQ(ta, tb);
}

INSTANTIATE_TEST_SUITE_P(Engines, Sha256EngineTest, testing::Values(Sha256Engine::portable, Sha256Engine::x86_sha),
                         [](const testing::TestParamInfo<Sha256Engine>& info) { return engine_name(info.param); });

// Advances x in place and returns it, so the data is the same on every run. The seed must not be
// 0, because 0 maps to itself.
uint32_t xorshift(uint32_t& x) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    return x;
}

// The x86 block function against the portable one, word for word: random
// blocks folded into random hash words (not only the standard start), one
// at a time and in runs, and a long random message's digest.
TEST(Sha256Engines, X86BlockFunctionMatchesThePortableOneBitForBit) {
    const Sha256Engine chosen = sha256_engine();
    if (!sha256_engine_available(Sha256Engine::x86_sha)) {
        GTEST_SKIP() << "this processor has no x86 SHA extensions with SSE4.1; only the portable block function runs";
    }
    uint32_t seed = 0x2545f491u;
    // 16384 whole blocks and 37 bytes more, so the digests below also end in a partial block.
    std::vector<uint8_t> message((1 << 20) + 37);
    for (uint8_t& b : message) b = static_cast<uint8_t>(xorshift(seed) >> 7);

    // Works on a copy of start, so each call folds the same blocks into the same words. It leaves
    // its engine selected; the end of the test puts the first one back.
    const auto words_after = [&](Sha256Engine engine, const uint32_t start[8], size_t first, size_t blocks, bool runs) {
        sha256_select_engine(engine);
        std::vector<uint32_t> words(start, start + 8);
        if (runs) {
            sha256_compress_blocks(words.data(), message.data() + 64 * first, blocks);
        } else {
            for (size_t k = 0; k < blocks; ++k) sha256_compress(words.data(), message.data() + 64 * (first + k));
        }
        return words;
    };
    for (int trial = 0; trial < 200; ++trial) {
        uint32_t start[8];
        for (uint32_t& w : start) w = xorshift(seed);
        // first is at most 4095 and blocks at most 40, so the highest block index read is 4134,
        // well inside the message's 16384 blocks.
        const size_t first = xorshift(seed) % 4096;
        const size_t blocks = 1 + xorshift(seed) % 40;
        const std::vector<uint32_t> plain = words_after(Sha256Engine::portable, start, first, blocks, false);
        EXPECT_EQ(words_after(Sha256Engine::x86_sha, start, first, blocks, false), plain) << "trial " << trial;
        EXPECT_EQ(words_after(Sha256Engine::x86_sha, start, first, blocks, true), plain) << "trial " << trial;
    }

    const std::string text(message.begin(), message.end());
    sha256_select_engine(Sha256Engine::portable);
    const std::string plain = digest_of(text, 1000);
    sha256_select_engine(Sha256Engine::x86_sha);
    for (size_t piece : {text.size(), size_t{1}, size_t{1000}, size_t{4097}}) {
        EXPECT_EQ(digest_of(text, piece), plain) << piece;
    }
    sha256_select_engine(chosen);
}

// The start-up choice: the fastest engine the processor can run, and a
// selection the processor cannot run changes nothing.
TEST(Sha256Engines, StartUpChoiceFollowsTheProcessor) {
    EXPECT_TRUE(sha256_engine_available(Sha256Engine::portable));
    const bool x86 = sha256_engine_available(Sha256Engine::x86_sha);
    EXPECT_EQ(sha256_engine(), x86 ? Sha256Engine::x86_sha : Sha256Engine::portable);
    if (!x86) {
        EXPECT_FALSE(sha256_select_engine(Sha256Engine::x86_sha));
        EXPECT_EQ(sha256_engine(), Sha256Engine::portable);
    }
    // Where the kernel lists the processor's flags, the detection agrees.
    FILE* f = fopen("/proc/cpuinfo", "r");
    // Without this file there is nothing to compare with, and the checks above stand alone.
    if (f == nullptr) return;
    bool sha_ni = false, sse4_1 = false, ssse3 = false;
    char line[8192];
    while (fgets(line, sizeof line, f) != nullptr) {
        // Only the first flags line is read. The space before each name makes the match begin at
        // the start of a flag, and with no such line all three stay false.
        if (strncmp(line, "flags", 5) != 0) continue;
        sha_ni = strstr(line, " sha_ni") != nullptr;
        sse4_1 = strstr(line, " sse4_1") != nullptr;
        ssse3 = strstr(line, " ssse3") != nullptr;
        break;
    }
    fclose(f);
    EXPECT_EQ(x86, sha_ni && sse4_1 && ssse3);
}

}  // namespace
