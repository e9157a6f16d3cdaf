// SVG pictures drawn into straight-alpha RGBA pixels at an exact size, the
// picture fitted inside it keeping its aspect ratio and centred. Any thread
// may call; whole rasterisations run one at a time.
#pragma once

#include <cstdint>

// The most bytes an SVG file is read with by path (the sprite bake's
// default bound on a sprite file).
constexpr uint64_t kSvgFileMaxBytes = 67108864;

// 1 with *pixels (malloc'd, width x height x 4 bytes R, G, B, A, straight
// alpha, owned by the caller), *out_width and *out_height; 0 when the file
// does not load or draw. A null or empty path fails at once; a file that is
// not a regular file fails without waiting.
int32_t svg_rasterize_file(const char* path, int32_t width, int32_t height, uint8_t** pixels,
                           int32_t* out_width, int32_t* out_height);
int32_t svg_rasterize_sized(const char* path, int32_t width, int32_t height, uint8_t** pixels,
                            int32_t* out_width, int32_t* out_height);
// The same from the file's bytes.
int32_t svg_rasterize_data(const uint8_t* bytes, uint64_t size, int32_t width, int32_t height, uint8_t** pixels,
                           int32_t* out_width, int32_t* out_height);
// The same at width x height, with *refused (when not null) the sprite
// check's word when it refused the document, whole or at this size (a
// stroke wider than the raster), null otherwise.
int32_t svg_rasterize_checked(const uint8_t* bytes, uint64_t size, int32_t width, int32_t height, uint8_t** pixels,
                              const char** refused);

// Starts the vector engine once per process; later calls return what the
// first one found.
int32_t ensure_vector_engine();
void release_vector_engine();

// Where the picture lands in a width x height target: its drawn size and
// its offset (a half pixel is possible).
struct SvgPlacement {
    int32_t drawn_width;
    int32_t drawn_height;
    float offset_x;
    float offset_y;
};
SvgPlacement svg_fit(float picture_width, float picture_height, int32_t width, int32_t height);
