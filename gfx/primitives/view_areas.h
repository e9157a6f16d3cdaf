// How much of the view each way of drawing writes: the pixels of every
// draw the renderer is handed, cut to integers as the software renderer
// cuts them and to the view and the clip rectangle, summed by the way the
// drawer draws them. A whole view's pixels are one view area. Benchmarks
// and tests read the sums; nothing in drawing depends on them.
//
// The pixels a blend modulates by a colour or an alpha are also summed on
// their own: SDL's software renderer has no vectorised blend for them.
// Main thread only.
#pragma once

#include <SDL3/SDL_render.h>

#include <cstdint>

enum GfxViewAreaKind : int32_t {
    VIEW_AREA_CLEAR = 0,       // the clear and the clear colour's fill
    VIEW_AREA_OPAQUE_FILL,     // opaque rectangles filled unblended
    VIEW_AREA_BLENDED_FILL,    // translucent rectangles through the renderer's blended fill
    VIEW_AREA_FILL_COPY,       // large translucent rectangles blended by the drawer itself
    VIEW_AREA_BACKGROUND,      // the view's opaque ground, copied unblended from its target
    VIEW_AREA_KEPT_COPY,       // other sprites copied from a target at their drawn size
    VIEW_AREA_TURNED_COPY,     // turned quads copied from their target
    VIEW_AREA_MIRRORED_COPY,   // mirrored quads copied from their target
    VIEW_AREA_TEXT_COPY,       // texts copied from their target
    VIEW_AREA_GLYPHS,          // texts drawn glyph by glyph
    VIEW_AREA_BATCH,           // quads of a geometry batch (sprites and rectangles)
    VIEW_AREA_LINES,           // lines, as their bounding boxes
    VIEW_AREA_KINDS
};

struct GfxViewAreas {
    double pixels[VIEW_AREA_KINDS];  // since start-up
    double modulated;                // of those, the pixels blended with a modulation
    double view_pixels;              // the view's size when last counted, pixels
};

// The name of a kind, as benchmarks print it ("clear", "batch", ...).
const char* gfx_view_area_name(int32_t kind);

// A rectangle in logical units drawn by the given way, modulated or not.
void gfx_view_area_rect(int32_t kind, float x, float y, float w, float h, bool modulated);
// A quad of four corners (any order around its edge): its area, cut to the
// view and the clip by its bounding box.
void gfx_view_area_quad(int32_t kind, const SDL_FPoint corners[4], bool modulated);

GfxViewAreas gfx_view_areas();

// The clip rectangle the drawer has set on the renderer (logical units), or
// none: the drawer tells the count whenever it sets or removes one.
void gfx_view_area_clip(const SDL_Rect* clip);
