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

// Whether a picture's own size, as librsvg reports it in doubles, can be
// fitted into a raster. The fit works in floats, and a size past the
// largest float would turn its scale into 0 x infinity.
enum SvgFitStatus : int32_t {
    SVG_FIT_OK = 0,
    SVG_FIT_NO_BOX = 1,      // the raster is under one pixel a side
    SVG_FIT_HUGE_SIZE = 2,   // a side past the largest float, or infinite
    SVG_FIT_EMPTY_SIZE = 3,  // a side not positive, no number, or below the smallest normal float
};

// The raster a picture of picture_width x picture_height pixels lands on in
// a width x height raster, and the scales it is drawn with; view_scale is
// the most one of the root's user units spans of the picture (1 without a
// viewBox). Everything but the status is zero unless it is SVG_FIT_OK.
struct SvgRasterFit {
    SvgFitStatus status;
    SvgPlacement placement;  // the drawn box, whole pixels, inside the raster
    double scale_x;          // raster pixels per picture pixel, across
    double scale_y;          // and down
    double root_scale;       // raster pixels the most one of the root's user units spans; may be infinite
};
SvgRasterFit svg_raster_fit(double picture_width, double picture_height, double view_scale, int32_t width,
                            int32_t height);
// The sprite refusal's word for a picture size the fit refuses
// ("huge-size", "empty-size"); null for SVG_FIT_OK and SVG_FIT_NO_BOX.
const char* svg_fit_refusal(SvgFitStatus status);

// The picture's own size as the rasteriser reads it from a document the
// sprite check admits: 1 with *width, *height (pixels, as librsvg reports
// them) and *view_scale; 0 when the check refuses it, librsvg does not
// parse it or it names no size.
int32_t svg_picture_size(const uint8_t* bytes, uint64_t size, double* width, double* height, double* view_scale);
