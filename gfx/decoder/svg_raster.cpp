// SVG rasterising on librsvg and cairo. The picture is drawn at its own size
// scaled per axis into the drawn box, so what lands in the buffer depends
// only on the picture's size and the requested size. cairo draws
// premultiplied native-endian ARGB; the result is handed out as straight
// RGBA bytes, which the sprite bake premultiplies in its own rounding.
//
// The picture is parsed from its bytes, without a base file: librsvg then
// loads no file the picture names (an <image> or a <use> of another file;
// data: URLs still work), so a picture can neither reach outside the asset
// root nor wait on a FIFO it names.
#include "gfx/decoder/svg_raster.h"

#include <cairo.h>
#include <librsvg/rsvg.h>
#include <pthread.h>

#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "gfx/decoder/decoder_input.h"
#include "gfx/svg/svg_check.h"

namespace {

pthread_once_t g_engine_once = PTHREAD_ONCE_INIT;
int32_t g_engine_ready = 0;
// Plain, not recursive: nothing inside a rasterisation calls back in.
pthread_mutex_t g_raster_lock = PTHREAD_MUTEX_INITIALIZER;

void start_engine() {
    // librsvg needs no start of its own; the step stays so that the engine
    // is decided once, lazily, and a game without SVG never touches it.
    g_engine_ready = 1;
    atexit(release_vector_engine);
}

// The picture's own size: its width and height in pixels, else its viewBox;
// *view_scale the most one of the root's user units spans of that size
// (1 without a viewBox).
bool picture_size(RsvgHandle* handle, double* width, double* height, double* view_scale) {
    gboolean has_width = FALSE;
    gboolean has_height = FALSE;
    gboolean has_viewbox = FALSE;
    RsvgLength w{};
    RsvgLength h{};
    RsvgRectangle viewbox{};
    rsvg_handle_get_intrinsic_dimensions(handle, &has_width, &w, &has_height, &h, &has_viewbox, &viewbox);
    if (!rsvg_handle_get_intrinsic_size_in_pixels(handle, width, height)) {
        if (!has_viewbox) return false;
        *width = viewbox.width;
        *height = viewbox.height;
    }
    *view_scale = 1.0;
    if (has_viewbox && viewbox.width > 0.0 && viewbox.height > 0.0) {
        const double sx = *width / viewbox.width;
        const double sy = *height / viewbox.height;
        *view_scale = sx > sy ? sx : sy;
    }
    return true;
}

// Premultiplied native-endian ARGB words to straight R, G, B, A bytes, in
// place (both are 4 bytes a pixel).
void to_straight_rgba(uint8_t* pixels, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        uint8_t* const p = pixels + i * 4;
        uint32_t word;
        memcpy(&word, p, 4);
        const uint32_t a = word >> 24;
        uint32_t r = (word >> 16) & 0xFF;
        uint32_t g = (word >> 8) & 0xFF;
        uint32_t b = word & 0xFF;
        if (a == 0) {
            r = g = b = 0;
        } else if (a < 255) {
            r = (r * 255 + a / 2) / a;
            g = (g * 255 + a / 2) / a;
            b = (b * 255 + a / 2) / a;
            r = r > 255 ? 255 : r;
            g = g > 255 ? 255 : g;
            b = b > 255 ? 255 : b;
        }
        p[0] = static_cast<uint8_t>(r);
        p[1] = static_cast<uint8_t>(g);
        p[2] = static_cast<uint8_t>(b);
        p[3] = static_cast<uint8_t>(a);
    }
}

// Every document librsvg reads passes the sprite check first, whoever
// asks: librsvg would decode embedded pictures, run filters and expand
// references without bound.
RsvgHandle* parse(const uint8_t* bytes, uint64_t size, SvgCheck* check) {
    if (bytes == nullptr || size == 0) return nullptr;
    *check = gfx_svg_check(bytes, size);
    if (!check->admitted) return nullptr;
    GError* error = nullptr;
    RsvgHandle* const handle = rsvg_handle_new_from_data(bytes, static_cast<gsize>(size), &error);
    if (error != nullptr) g_error_free(error);
    return handle;
}

int32_t rasterize_locked(const uint8_t* bytes, uint64_t size, int32_t width, int32_t height, uint8_t** pixels,
                         const char** refused) {
    if (!ensure_vector_engine()) return 0;
    if (width < 1 || height < 1) return 0;
    GError* error = nullptr;
    SvgCheck check{};
    RsvgHandle* const handle = parse(bytes, size, &check);
    if (handle == nullptr) {
        *refused = check.reason;
        return 0;
    }
    double pw = 0.0;
    double ph = 0.0;
    double view_scale = 1.0;
    if (!picture_size(handle, &pw, &ph, &view_scale)) {
        g_object_unref(handle);
        return 0;
    }
    // A size the check cannot see (it comes of units and of the viewBox)
    // may still be one no raster can hold the picture at.
    const SvgRasterFit fit = svg_raster_fit(pw, ph, view_scale, width, height);
    if (fit.status != SVG_FIT_OK) {
        g_object_unref(handle);
        *refused = svg_fit_refusal(fit.status);
        return 0;
    }
    // What the document costs drawn on the raster is known only now.
    const SvgCheck on_raster = gfx_svg_check_drawn(bytes, size, fit.root_scale, width, height);
    if (!on_raster.admitted) {
        g_object_unref(handle);
        *refused = on_raster.reason;
        return 0;
    }
    const uint64_t buffer_bytes = static_cast<uint64_t>(width) * static_cast<uint64_t>(height) * 4u;
    const int stride = cairo_format_stride_for_width(CAIRO_FORMAT_ARGB32, width);
    if (buffer_bytes > SIZE_MAX || stride != width * 4) {
        g_object_unref(handle);
        return 0;
    }
    uint8_t* const buffer = static_cast<uint8_t*>(calloc(static_cast<size_t>(buffer_bytes), 1));
    if (buffer == nullptr) {
        g_object_unref(handle);
        return 0;
    }
    cairo_surface_t* const surface =
        cairo_image_surface_create_for_data(buffer, CAIRO_FORMAT_ARGB32, width, height, stride);
    cairo_t* const cr = cairo_create(surface);
    cairo_translate(cr, fit.placement.offset_x, fit.placement.offset_y);
    cairo_scale(cr, fit.scale_x, fit.scale_y);
    const RsvgRectangle viewport{0.0, 0.0, pw, ph};
    const gboolean drawn = rsvg_handle_render_document(handle, cr, &viewport, &error);
    if (error != nullptr) g_error_free(error);
    const bool ok = drawn && cairo_status(cr) == CAIRO_STATUS_SUCCESS;
    cairo_destroy(cr);
    cairo_surface_flush(surface);
    cairo_surface_destroy(surface);
    g_object_unref(handle);
    if (!ok) {
        free(buffer);
        return 0;
    }
    to_straight_rgba(buffer, static_cast<size_t>(width) * static_cast<size_t>(height));
    *pixels = buffer;
    return 1;
}

}  // namespace

SvgPlacement svg_fit(float picture_width, float picture_height, int32_t width, int32_t height) {
    const float w = static_cast<float>(width);
    const float h = static_cast<float>(height);
    const float sx = w / picture_width;
    const float sy = h / picture_height;
    const float s = sx < sy ? sx : sy;
    // Held to the box before it becomes an integer, which an extent past
    // the int range (or no number) has none of; compared as doubles, where
    // every int and float is exact.
    auto drawn = [](float extent, int32_t limit) {
        if (!(extent > 1.0f)) return 1;
        if (!(static_cast<double>(extent) < static_cast<double>(limit))) return limit;
        return static_cast<int32_t>(ceilf(extent));
    };
    SvgPlacement p{};
    p.drawn_width = drawn(s * picture_width, width);
    p.drawn_height = drawn(s * picture_height, height);
    p.offset_x = static_cast<float>(width - p.drawn_width) * 0.5f;
    p.offset_y = static_cast<float>(height - p.drawn_height) * 0.5f;
    return p;
}

namespace {

// A side the fit's floats hold: not past the largest float, where it
// would be infinite, and not below the smallest normal one, where it is
// nothing or a few bits of a number.
SvgFitStatus side_fits(double extent) {
    if (extent > static_cast<double>(FLT_MAX)) return SVG_FIT_HUGE_SIZE;
    if (!(extent >= static_cast<double>(FLT_MIN))) return SVG_FIT_EMPTY_SIZE;
    return SVG_FIT_OK;
}

}  // namespace

SvgRasterFit svg_raster_fit(double picture_width, double picture_height, double view_scale, int32_t width,
                            int32_t height) {
    SvgRasterFit r{};
    r.status = width < 1 || height < 1 ? SVG_FIT_NO_BOX : side_fits(picture_width);
    if (r.status == SVG_FIT_OK) r.status = side_fits(picture_height);
    if (r.status != SVG_FIT_OK) return r;
    r.placement = svg_fit(static_cast<float>(picture_width), static_cast<float>(picture_height), width, height);
    // The root's user units on the raster: the drawn box over the picture,
    // times the viewBox in it.
    r.scale_x = r.placement.drawn_width / picture_width;
    r.scale_y = r.placement.drawn_height / picture_height;
    r.root_scale = (r.scale_x > r.scale_y ? r.scale_x : r.scale_y) * view_scale;
    return r;
}

const char* svg_fit_refusal(SvgFitStatus status) {
    switch (status) {
        case SVG_FIT_HUGE_SIZE:
            return "huge-size";
        case SVG_FIT_EMPTY_SIZE:
            return "empty-size";
        default:
            return nullptr;
    }
}

int32_t svg_picture_size(const uint8_t* bytes, uint64_t size, double* width, double* height, double* view_scale) {
    *width = 0.0;
    *height = 0.0;
    *view_scale = 1.0;
    if (!ensure_vector_engine()) return 0;
    pthread_mutex_lock(&g_raster_lock);
    SvgCheck check{};
    RsvgHandle* const handle = parse(bytes, size, &check);
    const bool known = handle != nullptr && picture_size(handle, width, height, view_scale);
    if (handle != nullptr) g_object_unref(handle);
    pthread_mutex_unlock(&g_raster_lock);
    return known ? 1 : 0;
}

int32_t ensure_vector_engine() {
    pthread_once(&g_engine_once, start_engine);
    return g_engine_ready;
}

void release_vector_engine() {
    // Nothing of librsvg's to shut down; the engine's state simply ends.
}

int32_t svg_rasterize_checked(const uint8_t* bytes, uint64_t size, int32_t width, int32_t height, uint8_t** pixels,
                              const char** refused) {
    const char* why = nullptr;
    if (pixels != nullptr) *pixels = nullptr;
    int32_t ok = 0;
    if (bytes != nullptr && pixels != nullptr) {
        pthread_mutex_lock(&g_raster_lock);
        ok = rasterize_locked(bytes, size, width, height, pixels, &why);
        pthread_mutex_unlock(&g_raster_lock);
    }
    if (refused != nullptr) *refused = why;
    return ok;
}

int32_t svg_rasterize_data(const uint8_t* bytes, uint64_t size, int32_t width, int32_t height, uint8_t** pixels,
                           int32_t* out_width, int32_t* out_height) {
    if (out_width != nullptr) *out_width = 0;
    if (out_height != nullptr) *out_height = 0;
    if (!svg_rasterize_checked(bytes, size, width, height, pixels, nullptr)) return 0;
    if (out_width != nullptr) *out_width = width;
    if (out_height != nullptr) *out_height = height;
    return 1;
}

int32_t svg_rasterize_sized(const char* path, int32_t width, int32_t height, uint8_t** pixels,
                            int32_t* out_width, int32_t* out_height) {
    uint8_t* bytes = nullptr;
    uint64_t size = 0;
    if (path != nullptr) decoder_read_path(path, kSvgFileMaxBytes, &bytes, &size);
    const int32_t ok = svg_rasterize_data(bytes, size, width, height, pixels, out_width, out_height);
    free(bytes);
    return ok;
}

int32_t svg_rasterize_file(const char* path, int32_t width, int32_t height, uint8_t** pixels,
                           int32_t* out_width, int32_t* out_height) {
    if (path == nullptr || path[0] == '\0') {
        if (pixels != nullptr) *pixels = nullptr;
        if (out_width != nullptr) *out_width = 0;
        if (out_height != nullptr) *out_height = 0;
        return 0;
    }
    return svg_rasterize_sized(path, width, height, pixels, out_width, out_height);
}
