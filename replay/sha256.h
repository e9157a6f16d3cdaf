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
// Folds `count` consecutive 64-byte blocks, as many calls of the block
// function would.
void sha256_compress_blocks(uint32_t state[8], const uint8_t* blocks, size_t count);

// The digest as 64 lowercase hexadecimal digits and a NUL.
void sha256_digest_text(const uint8_t digest[kSha256DigestBytes], char text[kSha256TextBytes]);
// Finishes the digest straight into its text.
void sha256_final_text(Sha256* sha, char text[kSha256TextBytes]);

// The block functions of this build. Both give the same words for the same
// blocks; the choice is only one of speed.
enum class Sha256Engine : int32_t {
    portable = 0,  // plain integer code, runs anywhere
    x86_sha = 1,   // the x86 SHA extensions (with SSE4.1), where the processor has them
};

// Whether this processor can run the engine (checked once, at start-up).
bool sha256_engine_available(Sha256Engine engine);
// The engine that every digest uses: at start-up the fastest available.
Sha256Engine sha256_engine();
// Switches every later digest to the engine; false, and nothing changed,
// when the processor cannot run it. Main thread only, between digests.
bool sha256_select_engine(Sha256Engine engine);
