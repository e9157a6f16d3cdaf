// The checksums of the image writers: CRC-32 as PNG chunks use it and the
// Adler-32 of a zlib stream.
#pragma once

#include <cstddef>
#include <cstdint>

// Continues a CRC-32 (ISO 3309, reflected polynomial 0xEDB88320) over n
// bytes. The running value is the register itself: a chunk CRC starts from
// 0xFFFFFFFF and is complemented at the end.
uint32_t crc32_update(uint32_t crc, const uint8_t* bytes, size_t n);
// The CRC-32 of n bytes, start value and final complement included.
uint32_t crc32_of(const uint8_t* bytes, size_t n);
// Continues an Adler-32 (RFC 1950) over n bytes; a stream starts from 1.
uint32_t adler32_update(uint32_t adler, const uint8_t* bytes, size_t n);
