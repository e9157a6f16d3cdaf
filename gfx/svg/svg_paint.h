// How a fill or a stroke is laid on what it covers, as its paint and its
// opacity say: opaque, or blended over it at about twice the cost.
#pragma once

#include <cstdint>
#include <string_view>

// Whether a fill or a stroke may be blended over what it covers rather
// than laid on it, as its paint and its opacity say, each inherited on its
// own: a value given twice on one element counts as the dearer.
enum SvgBlend : uint8_t {
    kSvgBlendUnset = 0,
    kSvgBlendOpaque = 1,
    kSvgBlendCurrent = 2,  // currentColor: as translucent as any color given
    kSvgBlendTranslucent = 3,
};

// Named colours, #rgb, #rrggbb and rgb() or hsl() of three components are
// opaque; any other paint may carry an alpha (rgba(), #rgba, transparent,
// a gradient's stops, a keyword that takes a parent's) and counts as
// translucent.
uint8_t svg_paint_blend(std::string_view v);

// fill-opacity and stroke-opacity: opaque only at 1 or more.
uint8_t svg_opacity_blend(std::string_view v);

// The dearer of two blends: a value given twice on one element counts as it.
uint8_t svg_dearer(uint8_t a, uint8_t b);
