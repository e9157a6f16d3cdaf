#include "replay/sha256.h"

#include <cstring>

namespace {

constexpr uint32_t kRound[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2,
};

constexpr uint32_t kInitial[8] = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                                  0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};

constexpr uint32_t rotr(uint32_t x, int n) { return (x >> n) | (x << (32 - n)); }

uint32_t load_be32(const uint8_t* p) {
    return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | uint32_t{p[3]};
}

}  // namespace

void sha256_compress(uint32_t state[8], const uint8_t block[64]) {
    uint32_t w[64];
    for (int t = 0; t < 16; ++t) w[t] = load_be32(block + 4 * t);
    for (int t = 16; t < 64; ++t) {
        const uint32_t s0 = rotr(w[t - 15], 7) ^ rotr(w[t - 15], 18) ^ (w[t - 15] >> 3);
        const uint32_t s1 = rotr(w[t - 2], 17) ^ rotr(w[t - 2], 19) ^ (w[t - 2] >> 10);
        w[t] = w[t - 16] + s0 + w[t - 7] + s1;
    }
    uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
    uint32_t e = state[4], f = state[5], g = state[6], h = state[7];
    for (int t = 0; t < 64; ++t) {
        const uint32_t t1 = h + (rotr(e, 6) ^ rotr(e, 11) ^ rotr(e, 25)) + ((e & f) ^ (~e & g)) + kRound[t] + w[t];
        const uint32_t t2 = (rotr(a, 2) ^ rotr(a, 13) ^ rotr(a, 22)) + ((a & b) ^ (a & c) ^ (b & c));
        h = g;
        g = f;
        f = e;
        e = d + t1;
        d = c;
        c = b;
        b = a;
        a = t1 + t2;
    }
    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
    state[4] += e;
    state[5] += f;
    state[6] += g;
    state[7] += h;
}

void sha256_init(Sha256* sha) {
    memcpy(sha->state, kInitial, sizeof kInitial);
    memset(sha->block, 0, sizeof sha->block);
    sha->buffered = 0;
    sha->total = 0;
}

void sha256_update(Sha256* sha, const void* data, size_t length) {
    const auto* p = static_cast<const uint8_t*>(data);
    sha->total += length;
    if (sha->buffered > 0) {
        const size_t take = length < 64 - sha->buffered ? length : 64 - sha->buffered;
        memcpy(sha->block + sha->buffered, p, take);
        sha->buffered += take;
        p += take;
        length -= take;
        if (sha->buffered < 64) return;
        sha256_compress(sha->state, sha->block);
        sha->buffered = 0;
    }
    // Whole blocks straight from the source; only a tail is copied.
    for (; length >= 64; p += 64, length -= 64) sha256_compress(sha->state, p);
    if (length > 0) {
        memcpy(sha->block, p, length);
        sha->buffered = length;
    }
}

void sha256_update_u64(Sha256* sha, uint64_t value) {
    uint8_t bytes[8];
    for (int i = 0; i < 8; ++i) bytes[i] = static_cast<uint8_t>(value >> (8 * i));
    sha256_update(sha, bytes, sizeof bytes);
}

void sha256_final(Sha256* sha, uint8_t digest[kSha256DigestBytes]) {
    const uint64_t bits = sha->total * 8;
    uint8_t pad[72] = {0x80};
    // 0x80, zeros up to 56 bytes mod 64, then the length: 1 to 64 pad bytes.
    const size_t pad_length = (sha->buffered < 56 ? 56 : 120) - sha->buffered;
    for (int i = 0; i < 8; ++i) pad[pad_length + i] = static_cast<uint8_t>(bits >> (56 - 8 * i));
    const uint64_t total = sha->total;
    sha256_update(sha, pad, pad_length + 8);
    sha->total = total;
    for (int i = 0; i < 8; ++i) {
        digest[4 * i] = static_cast<uint8_t>(sha->state[i] >> 24);
        digest[4 * i + 1] = static_cast<uint8_t>(sha->state[i] >> 16);
        digest[4 * i + 2] = static_cast<uint8_t>(sha->state[i] >> 8);
        digest[4 * i + 3] = static_cast<uint8_t>(sha->state[i]);
    }
}

void sha256_digest_text(const uint8_t digest[kSha256DigestBytes], char text[kSha256TextBytes]) {
    static const char kHex[] = "0123456789abcdef";
    for (size_t i = 0; i < kSha256DigestBytes; ++i) {
        text[2 * i] = kHex[digest[i] >> 4];
        text[2 * i + 1] = kHex[digest[i] & 15];
    }
    text[64] = '\0';
}

void sha256_final_text(Sha256* sha, char text[kSha256TextBytes]) {
    uint8_t digest[kSha256DigestBytes];
    sha256_final(sha, digest);
    sha256_digest_text(digest, text);
}
