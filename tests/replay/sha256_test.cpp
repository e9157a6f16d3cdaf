#include <gtest/gtest.h>

#include <string>

#include "replay/sha256.h"

namespace {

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

// The standard test vectors, fed whole and in awkward pieces (so that the
// pending-block path and the whole-block path both run).
TEST(Sha256, StandardVectors) {
    const struct {
        std::string message;
        const char* digest;
    } cases[] = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
        // 55, 56, 64 and 119 bytes: the edges of the padding.
        {std::string(55, 'q'), "85528b5baff5639cb8e7daca79d085ac29ac0978e873ed7527158616b2b6c379"},
        {std::string(56, 'q'), "f8ce2f8d6990c639668fe404262f35ed72d8bb145ad6bae786af7284447386df"},
        {std::string(64, 'q'), "ee8e658590c9a5e119400a774415a01db104de1ee6e2c29ec69aa73ef46544d2"},
        {std::string(119, 'q'), "c8bc8a6e9626586bb888ad131d44ed2bd37fc608e902904ade3c566c4208e6ca"},
    };
    for (const auto& c : cases) {
        for (size_t piece : {size_t{1000000}, size_t{1}, size_t{63}, size_t{65}}) {
            EXPECT_EQ(digest_of(c.message, piece), c.digest) << c.message.size() << " bytes in " << piece;
        }
    }
}

TEST(Sha256, U64IsEightBytesLeastSignificantFirst) {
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

}  // namespace
