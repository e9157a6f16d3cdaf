#include "replay/sha256.h"

#include <cstring>
#include <utility>

#if defined(__x86_64__) || defined(__i386__)
#define WOLDRUN_SHA256_X86 1
#include <cpuid.h>
#include <immintrin.h>
#endif

namespace {

// Aligned so that the x86 engine reads four constants with one load.
alignas(16) constexpr uint32_t kRound[64] = {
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

// ---- The portable engine ------------------------------------------------------

// The message word of round t >= 16, written over the word of round t - 16
// in a ring of sixteen.
inline uint32_t next_word(uint32_t w[16], int t) {
    const uint32_t w15 = w[(t - 15) & 15];
    const uint32_t w2 = w[(t - 2) & 15];
    const uint32_t s0 = rotr(w15, 7) ^ rotr(w15, 18) ^ (w15 >> 3);
    const uint32_t s1 = rotr(w2, 17) ^ rotr(w2, 19) ^ (w2 >> 10);
    w[t & 15] = w[t & 15] + s0 + w[(t - 7) & 15] + s1;
    return w[t & 15];
}

// One round with the eight words named as they stand in it. Instead of
// shifting all eight along, the caller renames them for the next round:
// only d (the next e) and h (the next a) change here.
inline void round(uint32_t a, uint32_t b, uint32_t c, uint32_t& d, uint32_t e, uint32_t f, uint32_t g,
                  uint32_t& h, uint32_t k_plus_w) {
    const uint32_t t1 = h + (rotr(e, 6) ^ rotr(e, 11) ^ rotr(e, 25)) + (g ^ (e & (f ^ g))) + k_plus_w;
    const uint32_t t2 = (rotr(a, 2) ^ rotr(a, 13) ^ rotr(a, 22)) + ((a & b) | (c & (a | b)));
    d += t1;
    h = t1 + t2;
}

void blocks_portable(uint32_t state[8], const uint8_t* p, size_t count) {
    uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
    uint32_t e = state[4], f = state[5], g = state[6], h = state[7];
    for (; count > 0; --count, p += 64) {
        uint32_t w[16];
        for (int t = 0; t < 16; ++t) w[t] = load_be32(p + 4 * t);
        for (int t = 0; t < 64; t += 8) {
            const auto kw = [&](int r) { return kRound[r] + (r < 16 ? w[r] : next_word(w, r)); };
            round(a, b, c, d, e, f, g, h, kw(t));
            round(h, a, b, c, d, e, f, g, kw(t + 1));
            round(g, h, a, b, c, d, e, f, kw(t + 2));
            round(f, g, h, a, b, c, d, e, kw(t + 3));
            round(e, f, g, h, a, b, c, d, kw(t + 4));
            round(d, e, f, g, h, a, b, c, kw(t + 5));
            round(c, d, e, f, g, h, a, b, kw(t + 6));
            round(b, c, d, e, f, g, h, a, kw(t + 7));
        }
        a = state[0] += a;
        b = state[1] += b;
        c = state[2] += c;
        d = state[3] += d;
        e = state[4] += e;
        f = state[5] += f;
        g = state[6] += g;
        h = state[7] += h;
    }
}

// ---- The x86 SHA extensions -----------------------------------------------------

#ifdef WOLDRUN_SHA256_X86

// CPUID leaf 1 ECX: SSSE3 (bit 9) and SSE4.1 (bit 19); leaf 7 EBX: SHA (bit 29).
bool cpu_has_x86_sha() {
    unsigned int eax = 0, ebx = 0, ecx = 0, edx = 0;
    if (__get_cpuid(0, &eax, &ebx, &ecx, &edx) == 0 || eax < 7) return false;
    __get_cpuid(1, &eax, &ebx, &ecx, &edx);
    const bool sse = (ecx & (1u << 9)) != 0 && (ecx & (1u << 19)) != 0;
    __cpuid_count(7, 0, eax, ebx, ecx, edx);
    return sse && (ebx & (1u << 29)) != 0;
}

// Rounds 4q .. 4q + 3, two per sha256rnds2. m[q & 3] holds the schedule's
// latest four groups of four words; from q = 4 on, group q is made from the
// four before it with sha256msg1 and sha256msg2. The group number is a
// template argument so that every index is a constant and the whole block
// stays in registers.
template <int Q>
__attribute__((target("sha,sse4.1"), always_inline)) inline void four_rounds(__m128i m[4], __m128i& abef,
                                                                             __m128i& cdgh) {
    if constexpr (Q >= 4) {
        // w[t - 16] + s0(w[t - 15]), then + w[t - 7], then + s1(w[t - 2]).
        const __m128i back7 = _mm_alignr_epi8(m[(Q + 3) & 3], m[(Q + 2) & 3], 4);
        const __m128i partial = _mm_add_epi32(_mm_sha256msg1_epu32(m[Q & 3], m[(Q + 1) & 3]), back7);
        m[Q & 3] = _mm_sha256msg2_epu32(partial, m[(Q + 3) & 3]);
    }
    __m128i kw = _mm_add_epi32(m[Q & 3], _mm_load_si128(reinterpret_cast<const __m128i*>(kRound + 4 * Q)));
    cdgh = _mm_sha256rnds2_epu32(cdgh, abef, kw);
    kw = _mm_shuffle_epi32(kw, 0x0e);
    abef = _mm_sha256rnds2_epu32(abef, cdgh, kw);
}

template <int... Q>
__attribute__((target("sha,sse4.1"), always_inline)) inline void sixty_four_rounds(
    __m128i m[4], __m128i& abef, __m128i& cdgh, std::integer_sequence<int, Q...>) {
    (four_rounds<Q>(m, abef, cdgh), ...);
}

// The instructions keep the eight words as two vectors, ABEF and CDGH.
// Compiled for these extensions alone, so the rest of the build stays for
// the plain instruction set; called only where the processor has them.
__attribute__((target("sha,sse4.1"))) void blocks_x86_sha(uint32_t state[8], const uint8_t* p, size_t count) {
    const __m128i byte_swap = _mm_set_epi64x(0x0c0d0e0f08090a0bll, 0x0405060700010203ll);
    __m128i dcba = _mm_loadu_si128(reinterpret_cast<const __m128i*>(state));
    __m128i hgfe = _mm_loadu_si128(reinterpret_cast<const __m128i*>(state + 4));
    const __m128i cdab = _mm_shuffle_epi32(dcba, 0xb1);
    const __m128i efgh = _mm_shuffle_epi32(hgfe, 0x1b);
    __m128i abef = _mm_alignr_epi8(cdab, efgh, 8);
    __m128i cdgh = _mm_blend_epi16(efgh, cdab, 0xf0);
    for (; count > 0; --count, p += 64) {
        const __m128i abef_in = abef;
        const __m128i cdgh_in = cdgh;
        __m128i m[4];
        for (int q = 0; q < 4; ++q) {
            m[q] = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * q)), byte_swap);
        }
        sixty_four_rounds(m, abef, cdgh, std::make_integer_sequence<int, 16>{});
        abef = _mm_add_epi32(abef, abef_in);
        cdgh = _mm_add_epi32(cdgh, cdgh_in);
    }
    const __m128i feba = _mm_shuffle_epi32(abef, 0x1b);
    const __m128i dchg = _mm_shuffle_epi32(cdgh, 0xb1);
    dcba = _mm_blend_epi16(feba, dchg, 0xf0);
    hgfe = _mm_alignr_epi8(dchg, feba, 8);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(state), dcba);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(state + 4), hgfe);
}

#else

bool cpu_has_x86_sha() { return false; }
void blocks_x86_sha(uint32_t state[8], const uint8_t* p, size_t count) { blocks_portable(state, p, count); }

#endif

// ---- Choosing the engine ----------------------------------------------------------

using BlockFunction = void (*)(uint32_t state[8], const uint8_t* p, size_t count);

struct EngineChoice {
    bool x86_sha_available;
    Sha256Engine engine;
    BlockFunction blocks;
};

// The processor is asked once, on the first digest or the first question
// about the engines; from then on only a selection changes the choice.
EngineChoice& engine_choice() {
    static EngineChoice choice = [] {
        const bool x86 = cpu_has_x86_sha();
        return EngineChoice{x86, x86 ? Sha256Engine::x86_sha : Sha256Engine::portable,
                            x86 ? blocks_x86_sha : blocks_portable};
    }();
    return choice;
}

}  // namespace

bool sha256_engine_available(Sha256Engine engine) {
    switch (engine) {
        case Sha256Engine::portable: return true;
        case Sha256Engine::x86_sha: return engine_choice().x86_sha_available;
    }
    return false;
}

Sha256Engine sha256_engine() { return engine_choice().engine; }

bool sha256_select_engine(Sha256Engine engine) {
    if (!sha256_engine_available(engine)) return false;
    EngineChoice& choice = engine_choice();
    choice.engine = engine;
    choice.blocks = engine == Sha256Engine::x86_sha ? blocks_x86_sha : blocks_portable;
    return true;
}

void sha256_compress_blocks(uint32_t state[8], const uint8_t* blocks, size_t count) {
    if (count > 0) engine_choice().blocks(state, blocks, count);
}

void sha256_compress(uint32_t state[8], const uint8_t block[64]) { sha256_compress_blocks(state, block, 1); }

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
        sha256_compress_blocks(sha->state, sha->block, 1);
        sha->buffered = 0;
    }
    // Whole blocks straight from the source, in one call so that an engine
    // keeps its words in registers from block to block; only a tail is
    // copied.
    const size_t whole = length / 64;
    sha256_compress_blocks(sha->state, p, whole);
    p += whole * 64;
    length -= whole * 64;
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
