// SHA-256 (FIPS 180-4): the digest that replays use to compare game states
// and input layouts. Self-contained: it depends on no other component.
#pragma once

#include <cstddef>
#include <cstdint>

// The running state of one digest.
struct Sha256 {
    uint32_t state[8];   // the hash words, from the standard initial value
    uint8_t block[64];   // pending input, not yet compressed
    uint64_t buffered;   // bytes pending in block (0..63)
    uint64_t total;      // bytes fed so far
};

constexpr size_t kSha256DigestBytes = 32;
constexpr size_t kSha256TextBytes = 65;  // 64 lowercase hex digits and a NUL

void sha256_init(Sha256* sha);
void sha256_update(Sha256* sha, const void* data, size_t length);
// Feeds the value as eight bytes, least significant first.
void sha256_update_u64(Sha256* sha, uint64_t value);
// Pads, compresses the rest and writes the 32-byte digest.
void sha256_final(Sha256* sha, uint8_t digest[kSha256DigestBytes]);
// The block function: folds one 64-byte block into the hash words.
void sha256_compress(uint32_t state[8], const uint8_t block[64]);

// The digest as 64 lowercase hexadecimal digits and a NUL.
void sha256_digest_text(const uint8_t digest[kSha256DigestBytes], char text[kSha256TextBytes]);
// Finishes the digest straight into its text.
void sha256_final_text(Sha256* sha, char text[kSha256TextBytes]);
