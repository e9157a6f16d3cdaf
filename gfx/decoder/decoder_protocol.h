// What the game and a sprite decoder process say to each other. The game
// starts the decoder ahead of need, with a socket on its standard input and
// another on its standard output. When it has a file for it, it limits it
// and writes one request on the first, with two descriptors beside it: the
// sprite file open read-only, and the pixel buffer (a sealed memfd of
// exactly the asked raster's bytes). It reads one answer from the second.
// Both records are plain bytes of fixed size in the machine's own order:
// the two ends are built together.
#pragma once

#include <cstdint>

// The descriptors the decoder finds open (standard error is the game's),
// and where it puts the two that come with the request.
constexpr int kDecoderRequestFd = 0;
constexpr int kDecoderAnswerFd = 1;
constexpr int kDecoderFileFd = 3;
constexpr int kDecoderPixelsFd = 4;
constexpr int kDecoderRequestFds = 2;  // the file, then the pixels

constexpr uint32_t kDecoderRequestMagic = 0x44525157;  // "WQRD"
constexpr uint32_t kDecoderAnswerMagic = 0x44534157;   // "WASD"
constexpr uint32_t kDecoderProtocolVersion = 1;

struct DecoderRequest {
    uint32_t magic;
    uint32_t version;
    int32_t width;         // the raster asked, pixels; the buffer holds width x height x 4 bytes
    int32_t height;
    int32_t svg_name;      // 1: the file's name ends in .svg
    int32_t reserved;
    uint64_t file_bytes;   // the file's size when the game opened it
    int64_t max_dimension; // the sprite limits a PNG header's size is held to
    int64_t max_pixels;
};

// What became of the file.
enum DecoderOutcome : int32_t {
    DECODER_PIXELS = 0,   // the buffer holds straight-alpha RGBA of the asked size
    DECODER_REFUSED = 1,  // a check refused the content; the message is its log line
    DECODER_FAILED = 2,   // the content did not decode; the message goes to standard error
};

// What the pixels were decoded from.
enum DecoderKind : int32_t {
    DECODER_KIND_PNG = 0,
    DECODER_KIND_SVG = 1,
};

// A message is `before`, the sprite's path when names_path is 1, then
// `after`: the decoder never knows the path. Each text is printable ASCII
// ended by a NUL inside its field.
constexpr int32_t kDecoderTextBytes = 192;

struct DecoderAnswer {
    uint32_t magic;
    uint32_t version;
    int32_t outcome;
    int32_t kind;
    int32_t width;          // the raster drawn; the asked one
    int32_t height;
    uint64_t pixel_bytes;   // width x height x 4
    int32_t source_width;   // the PNG's decoded size; 0 for SVG
    int32_t source_height;
    int32_t enlarged;       // 1: the PNG was scaled up to fill the raster
    int32_t names_path;
    uint64_t decoded_bytes; // source width x height x 4
    char before[kDecoderTextBytes];
    char after[kDecoderTextBytes];
};
