// PNG files and deflate streams written byte by byte for the PNG checks'
// tests and benchmark, so a fixture can hold exactly the chunks and blocks
// it needs, hostile ones included, which no encoder would write.
#pragma once

#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace png_test {

// A file or stream being written.
using Bytes = std::vector<uint8_t>;

// A 32-bit value, most significant byte first, as PNG stores its numbers.
inline void put_be32(Bytes* out, uint32_t v) {
    for (int32_t shift = 24; shift >= 0; shift -= 8) out->push_back(static_cast<uint8_t>(v >> shift));
}

// One chunk: its length, type, data and the CRC of type and data.
inline void put_chunk(Bytes* out, const char* type, const uint8_t* data, size_t n) {
    put_be32(out, static_cast<uint32_t>(n));
    const size_t at = out->size();
    out->insert(out->end(), type, type + 4);
    out->insert(out->end(), data, data + n);
    put_be32(out, static_cast<uint32_t>(crc32(0, out->data() + at, static_cast<uInt>(n + 4))));
}

// One chunk whose data is all of `data`.
inline void put_chunk(Bytes* out, const char* type, const Bytes& data) {
    put_chunk(out, type, data.data(), data.size());
}

// The signature and an IHDR chunk of the given header, compression and
// filter method 0: what every fixture begins with.
inline Bytes png_head(uint32_t width, uint32_t height, uint8_t depth, uint8_t colour_type, uint8_t interlace) {
    Bytes out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    Bytes ihdr;
    put_be32(&ihdr, width);
    put_be32(&ihdr, height);
    ihdr.insert(ihdr.end(), {depth, colour_type, 0, 0, interlace});
    put_chunk(&out, "IHDR", ihdr);
    return out;
}

// Deflate written bit by bit, least significant first, as the format
// packs it; Huffman codes go in most significant bit first. `bits` counts
// every bit written, so a block's header can be measured as it is written.
struct BitWriter {
    Bytes out;
    uint32_t acc = 0;
    uint32_t used = 0;
    uint64_t bits = 0;
    void put(uint32_t value, uint32_t n) {
        for (uint32_t i = 0; i < n; ++i) {
            acc |= ((value >> i) & 1u) << used;
            bits += 1;
            if (++used == 8) {
                out.push_back(static_cast<uint8_t>(acc));
                acc = 0;
                used = 0;
            }
        }
    }
    void code(uint32_t value, uint32_t n) {
        for (uint32_t i = n; i-- > 0;) put((value >> i) & 1u, 1);
    }
    void align() {
        if (used > 0) put(0, 8 - used);
    }
};

// Canonical codes of a list of code lengths, as deflate assigns them.
inline std::vector<uint32_t> canonical_codes(const std::vector<uint32_t>& lengths) {
    uint32_t count[16] = {};
    for (const uint32_t l : lengths) count[l] += l > 0 ? 1 : 0;
    uint32_t next[16] = {};
    uint32_t code = 0;
    for (int32_t b = 1; b < 16; ++b) {
        next[b] = code;
        code = (code + count[b]) << 1;
    }
    std::vector<uint32_t> codes(lengths.size(), 0);
    for (size_t i = 0; i < lengths.size(); ++i) {
        if (lengths[i] > 0) codes[i] = next[lengths[i]]++;
    }
    return codes;
}

// The kinds of empty block the block budget counts apart; kNone is no
// block at all, for a stream led by nothing but its rows.
enum class Empty { kStored, kFixed, kSmallDynamic, kFullDynamic, kNone };

// One empty block, not the last, of the given kind; the bits of its header
// (all of it but its end-of-block code).
inline uint64_t empty_block(BitWriter* w, Empty kind) {
    const uint64_t start = w->bits;
    switch (kind) {
        case Empty::kStored:
            w->put(0, 3);
            w->align();
            w->put(0, 16);
            w->put(0xFFFF, 16);
            return w->bits - start;
        case Empty::kFixed:
            w->put(2, 3);
            w->code(0, 7);  // end of block
            return 3;
        case Empty::kSmallDynamic: {
            // The shortest header zlib takes: 257 + 1 codes, of which only
            // literal 0 and the end have one bit each, and one distance of
            // one bit; the code length codes 1 (one bit) and 0 and 18 (two).
            static const int32_t kOrder[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};
            w->put(4, 3);
            w->put(0, 5);
            w->put(0, 5);
            w->put(14, 4);
            for (int32_t i = 0; i < 18; ++i) w->put(kOrder[i] == 1 ? 1 : kOrder[i] == 0 || kOrder[i] == 18 ? 2 : 0, 3);
            w->code(0, 1);  // literal 0: one bit
            w->code(3, 2);  // 138 zeros
            w->put(127, 7);
            w->code(3, 2);  // 117 zeros
            w->put(106, 7);
            w->code(0, 1);  // the end: one bit
            w->code(0, 1);  // one distance: one bit
            const uint64_t header = w->bits - start;
            w->code(1, 1);  // end of block
            return header;
        }
        case Empty::kFullDynamic: {
            // Every one of the 286 + 30 lengths spelled out, two bits each,
            // in complete codes: the dearest header to read.
            static const int32_t kOrder[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};
            w->put(4, 3);
            w->put(286 - 257, 5);
            w->put(30 - 1, 5);
            w->put(12 - 4, 4);
            std::vector<uint32_t> length_code_lengths(19, 0);
            for (const int32_t l : {4, 5, 8, 9}) length_code_lengths[l] = 2;
            for (int32_t i = 0; i < 12; ++i) w->put(length_code_lengths[kOrder[i]], 3);
            const std::vector<uint32_t> length_codes = canonical_codes(length_code_lengths);
            std::vector<uint32_t> lengths(226, 8);
            lengths.resize(286, 9);
            const std::vector<uint32_t> literal_codes = canonical_codes(lengths);
            lengths.insert(lengths.end(), {4, 4});
            lengths.resize(316, 5);
            for (const uint32_t l : lengths) w->code(length_codes[l], 2);
            const uint64_t header = w->bits - start;
            w->code(literal_codes[256], 9);
            return header;
        }
        case Empty::kNone:
            return 0;
    }
    return 0;
}

}  // namespace png_test
