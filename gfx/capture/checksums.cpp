#include "gfx/capture/checksums.h"

// Bitwise rather than table-driven: screenshots are written once per run,
// and the loop is the definition itself.
uint32_t crc32_update(uint32_t crc, const uint8_t* bytes, size_t n) {
    for (size_t i = 0; i < n; ++i) {
        crc ^= bytes[i];
        for (int32_t bit = 0; bit < 8; ++bit) {
            crc = (crc & 1u) != 0 ? (crc >> 1) ^ 0xEDB88320u : crc >> 1;
        }
    }
    return crc;
}

uint32_t crc32_of(const uint8_t* bytes, size_t n) { return ~crc32_update(0xFFFFFFFFu, bytes, n); }

uint32_t adler32_update(uint32_t adler, const uint8_t* bytes, size_t n) {
    constexpr uint32_t kModulus = 65521;
    // 5552 bytes is the longest stretch whose sums cannot overflow 32 bits
    // before the reduction.
    constexpr size_t kStretch = 5552;
    uint32_t a = adler & 0xFFFFu;
    uint32_t b = adler >> 16;
    while (n > 0) {
        const size_t m = n < kStretch ? n : kStretch;
        for (size_t i = 0; i < m; ++i) {
            a += bytes[i];
            b += a;
        }
        a %= kModulus;
        b %= kModulus;
        bytes += m;
        n -= m;
    }
    return (b << 16) | a;
}
