/*
 * Turns a block of B, G, R, A pixels into a PNG or BMP file. Both writers first check their
 * arguments and compute the sizes in 64 bits, so an image whose size fields would overflow is
 * refused before the disk is touched. They then share one path: open_image_file makes the
 * temporary file, write_all fills it, and finish_image_file must follow to close it and either
 * rename or remove it. The PNG writer builds its whole zlib stream in memory before opening the
 * file, while the BMP writer sends the caller's pixels straight after its header.
 */
#include "gfx/capture/image_write.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "gfx/capture/checksums.h"
#include "host/base/log.h"
#include "host/base/temp_file.h"

namespace {

constexpr uint64_t kMaxU32 = 0xFFFFFFFFull;
// The length field of a stored deflate block has 16 bits, so this is the most one block can carry.
constexpr uint32_t kStoredBlockMax = 65535;
constexpr uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
// The 14-byte file header plus the 40-byte info header, which is also where the pixels start.
constexpr int32_t kBmpHeaderBytes = 54;

// PNG fields and the Adler-32 trailer are big-endian; shifting gives that order on any host.
void put_be32(uint8_t* p, uint32_t v) {
    p[0] = static_cast<uint8_t>(v >> 24);
    p[1] = static_cast<uint8_t>(v >> 16);
    p[2] = static_cast<uint8_t>(v >> 8);
    p[3] = static_cast<uint8_t>(v);
}

// Keeps only the low 16 bits of v, which lets put_le32 pass its whole value for the lower half.
void put_le16(uint8_t* p, uint32_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}

void put_le32(uint8_t* p, uint32_t v) {
    put_le16(p, v);
    put_le16(p + 2, v >> 16);
}

// An empty write succeeds without calling fwrite, so the IEND chunk can pass a null data pointer.
bool write_all(FILE* file, const void* data, size_t n) {
    return n == 0 || fwrite(data, 1, n, file) == n;
}

// Rounds up, so 65535 bytes take one block and 65536 take two. Empty input still takes one,
// because a deflate stream needs a block that carries the final flag.
uint64_t stored_blocks(uint64_t raw_size) {
    return raw_size == 0 ? 1 : (raw_size + kStoredBlockMax - 1) / kStoredBlockMax;
}

// A picture is written into a new file beside its target and moved over
// the target only once it is whole, so a failed write (a full disk, a
// device that refuses bytes, a file-size limit) never truncates or deletes
// what the path names.
struct ImageFile {
    FILE* file;
    char temp_path[kTempFilePathMax];
};

// lstat does not follow a symbolic link, so the link itself is seen and refused. A path that does
// not exist makes lstat fail and goes on as a new file. On true the caller holds an open stream
// and a temporary file, and must pass both to finish_image_file.
bool open_image_file(const char* path, ImageFile* out) {
    struct stat st;
    if (lstat(path, &st) == 0 && !S_ISREG(st.st_mode)) {
        log_info("Kavrin screenshot target is not a regular file: %s", path);
        return false;
    }
    const int fd = temp_file_create(path, out->temp_path, sizeof out->temp_path);
    if (fd < 0) return false;
    out->file = fdopen(fd, "wb");
    if (out->file != nullptr) return true;
    // A failed fdopen leaves the descriptor open, so it is closed here and the empty temporary
    // file removed.
    close(fd);
    unlink(out->temp_path);
    return false;
}

// Keeps the picture only when every write, the flush and the close
// succeeded; otherwise only the temporary file is removed.
int32_t finish_image_file(ImageFile* f, const char* path, bool written) {
    // Both calls run even after a failed write, so the stream is released either way. Buffered
    // bytes may reach the disk only here, which is why their results count as much as the writes.
    const bool flushed = fflush(f->file) == 0;
    const bool closed = fclose(f->file) == 0;
    if (written && flushed && closed && rename(f->temp_path, path) == 0) return 1;
    unlink(f->temp_path);
    return 0;
}

// The zlib stream of the filtered image, stored blocks only.
uint8_t* build_png_stream(int32_t width, int32_t height, const uint8_t* pixels, uint64_t raw_size,
                          uint64_t stream_size) {
    // The two sizes must come from png_raw_size and png_zlib_size, since the loops below fill both
    // buffers without bounds checks. A 2x1 image has 1 * (1 + 8) = 9 raw bytes and a stream of 2 +
    // 9 + 5 + 4 = 20.
    uint8_t* const raw = static_cast<uint8_t*>(malloc(static_cast<size_t>(raw_size)));
    uint8_t* const stream = static_cast<uint8_t*>(malloc(static_cast<size_t>(stream_size)));
    if (raw == nullptr || stream == nullptr) {
        free(raw);
        free(stream);
        return nullptr;
    }
    const size_t row_pixels = static_cast<size_t>(width);
    uint8_t* r = raw;
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t* src = pixels + static_cast<size_t>(y) * row_pixels * 4;
        *r++ = 0;  // filter: none
        for (size_t x = 0; x < row_pixels; ++x, src += 4) {
            // Source pixels are B, G, R, A and PNG wants R, G, B, A, so bytes 0 and 2 change
            // places.
            r[0] = src[2];
            r[1] = src[1];
            r[2] = src[0];
            r[3] = src[3];
            r += 4;
        }
    }
    uint8_t* s = stream;
    *s++ = 0x78;  // deflate, 32 KiB window
    *s++ = 0x01;  // no preset dictionary, fastest; (0x78 << 8 | 0x01) % 31 == 0
    uint64_t left = raw_size;
    const uint8_t* from = raw;
    do {
        // 70000 raw bytes become a block of 65535 and a final one of 4465.
        const uint32_t n = left > kStoredBlockMax ? kStoredBlockMax : static_cast<uint32_t>(left);
        *s++ = left <= kStoredBlockMax ? 1 : 0;
        put_le16(s, n);
        // The format repeats the length as its ones' complement: 0x0009 is followed by 0xFFF6.
        put_le16(s + 2, ~n & 0xFFFFu);
        s += 4;
        memcpy(s, from, n);
        s += n;
        from += n;
        left -= n;
    } while (left > 0);
    // The checksum covers the uncompressed bytes, not the block headers between them.
    put_be32(s, adler32_update(1, raw, static_cast<size_t>(raw_size)));
    free(raw);
    return stream;
}

}  // namespace

uint64_t png_raw_size(int32_t width, int32_t height) {
    if (width <= 0 || height <= 0) return 0;
    // One filter byte leads each row. Widening before the multiplication keeps even the largest
    // int32_t dimensions within 64 bits.
    return static_cast<uint64_t>(height) * (1 + 4 * static_cast<uint64_t>(width));
}

uint64_t png_zlib_size(uint64_t raw_size) { return 2 + raw_size + 5 * stored_blocks(raw_size) + 4; }

uint64_t png_file_size(int32_t width, int32_t height) {
    // Signature, then IHDR, IDAT and IEND with 12 bytes of framing each.
    return 8 + (12 + 13) + (12 + png_zlib_size(png_raw_size(width, height))) + 12;
}

uint64_t bmp_file_size(int32_t width, int32_t height) {
    if (width <= 0 || height <= 0) return 0;
    return kBmpHeaderBytes + static_cast<uint64_t>(width) * static_cast<uint64_t>(height) * 4;
}

int32_t png_write_chunk(FILE* file, const char type[4], const uint8_t* data, uint32_t length) {
    uint8_t head[8];
    put_be32(head, length);
    memcpy(head + 4, type, 4);
    // The CRC starts at the type and leaves out the length field, so it begins at head + 4.
    uint32_t crc = crc32_update(0xFFFFFFFFu, head + 4, 4);
    crc = ~crc32_update(crc, data, length);
    uint8_t tail[4];
    put_be32(tail, crc);
    return write_all(file, head, 8) && write_all(file, data, length) && write_all(file, tail, 4) ? 1 : 0;
}

int32_t png_write_rgba(const char* path, int32_t width, int32_t height, const uint8_t* pixels) {
    if (path == nullptr || path[0] == '\0' || width <= 0 || height <= 0 || pixels == nullptr) return 0;
    const uint64_t raw_size = png_raw_size(width, height);
    if (raw_size > kMaxU32) return 0;
    const uint64_t stream_size = png_zlib_size(raw_size);
    // The IDAT length is handed on as a uint32_t, so this check keeps the cast below from losing
    // bits.
    if (stream_size > kMaxU32) return 0;
    uint8_t* const stream = build_png_stream(width, height, pixels, raw_size, stream_size);
    if (stream == nullptr) return 0;

    ImageFile out;
    if (!open_image_file(path, &out)) {
        free(stream);
        return 0;
    }
    FILE* const file = out.file;
    uint8_t ihdr[13];
    put_be32(ihdr, static_cast<uint32_t>(width));
    put_be32(ihdr + 4, static_cast<uint32_t>(height));
    ihdr[8] = 8;   // bit depth
    ihdr[9] = 6;   // colour type: RGBA
    ihdr[10] = 0;  // compression
    ihdr[11] = 0;  // filter method
    ihdr[12] = 0;  // no interlace
    // The chain stops at the first failed write, and finish_image_file then discards the partial
    // file.
    const bool written = write_all(file, kPngSignature, sizeof kPngSignature) &&
                         png_write_chunk(file, "IHDR", ihdr, sizeof ihdr) &&
                         png_write_chunk(file, "IDAT", stream, static_cast<uint32_t>(stream_size)) &&
                         png_write_chunk(file, "IEND", nullptr, 0);
    free(stream);
    return finish_image_file(&out, path, written);
}

int32_t bmp_write_bgra(const char* path, int32_t width, int32_t height, const uint8_t* pixels) {
    if (path == nullptr || path[0] == '\0' || width <= 0 || height <= 0 || pixels == nullptr) return 0;
    // The size fields are 32 bits; a larger image cannot be described.
    const uint64_t file_size = bmp_file_size(width, height);
    if (file_size > kMaxU32) return 0;
    ImageFile out;
    if (!open_image_file(path, &out)) return 0;
    FILE* const file = out.file;
    uint8_t header[kBmpHeaderBytes] = {};
    header[0] = 'B';
    header[1] = 'M';
    put_le32(header + 2, static_cast<uint32_t>(file_size));
    put_le32(header + 10, kBmpHeaderBytes);
    put_le32(header + 14, 40);
    put_le32(header + 18, static_cast<uint32_t>(width));
    // A negative height stores the rows top to bottom.
    put_le32(header + 22, static_cast<uint32_t>(-static_cast<int64_t>(height)));
    put_le16(header + 26, 1);   // planes
    put_le16(header + 28, 32);  // bits per pixel
    put_le32(header + 30, 0);   // uncompressed
    put_le32(header + 34, static_cast<uint32_t>(file_size - kBmpHeaderBytes));
    // The pixels already have the byte order BMP uses, and rows of 4-byte pixels need no padding,
    // so the block goes out in one write.
    const bool written = write_all(file, header, sizeof header) &&
                         write_all(file, pixels, static_cast<size_t>(file_size - kBmpHeaderBytes));
    return finish_image_file(&out, path, written);
}
