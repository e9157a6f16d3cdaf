// The SVG sprite check: one pass over the bytes as an XML tokenizer
// (gfx/svg/svg_xml.h), each attribute and style sheet checked as librsvg
// will read it (gfx/svg/svg_properties.h), then the cost of the id graph,
// each element's expanded cost computed once (gfx/svg/svg_refs.h), and the
// drawing walked as librsvg draws it (gfx/svg/svg_walk.h).
#include "gfx/svg/svg_check.h"

#include <limits>

#include "gfx/svg/svg_refs.h"
#include "gfx/svg/svg_scan.h"
#include "gfx/svg/svg_text.h"
#include "gfx/svg/svg_xml.h"

namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();

SvgCheck check_document(const uint8_t* bytes, uint64_t size, const SvgRaster& raster) {
    SvgCheck result{};
    result.admitted = 0;
    if (bytes == nullptr || size == 0) {
        result.reason = "malformed";
        return result;
    }
    if (size >= 2 && bytes[0] == 0x1F && bytes[1] == 0x8B) {
        result.reason = "compressed";
        return result;
    }
    if (!svg_is_xml_text(bytes, size)) {
        result.reason = "not-text";
        return result;
    }
    SvgScan scan{};
    scan.miter_limit = 4.0;
    result.reason = svg_tokenize(&scan, bytes, size);
    if (result.reason == nullptr) result.reason = svg_expand(scan, raster, &result.cost);
    result.admitted = result.reason == nullptr ? 1 : 0;
    return result;
}

}  // namespace

SvgCheck gfx_svg_check(const uint8_t* bytes, uint64_t size) {
    return check_document(bytes, size, SvgRaster{0.0, 0.0, 0.0});
}

SvgCheck gfx_svg_check_drawn(const uint8_t* bytes, uint64_t size, double root_scale, int32_t width, int32_t height) {
    // A scale that is no number is no bound.
    const double scale = root_scale > 0.0 ? root_scale : kInfinity;
    return check_document(bytes, size, SvgRaster{scale, static_cast<double>(width), static_cast<double>(height)});
}
