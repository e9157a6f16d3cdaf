// The render command contract: the layout of the three command buffers that
// the game fills during its render entry and the host validates and draws.
//
// This header is the one definition of the format. The game-side writer and
// the host's validator, tracer and drawer all index the buffers through these
// constants, so the two sides cannot drift apart. It is part of the door
// between host and game: plain constants, no SDL, no game state.
#pragma once

#include <cstdint>

// ---- The buffers ----------------------------------------------------------

constexpr int32_t GFX_CMD_I32_WORDS = 67888;
constexpr int32_t GFX_CMD_F32_FLOATS = 146564;
constexpr int32_t GFX_CMD_U8_BYTES = 65536;

// "GXF1" as a big-endian four-character code.
constexpr int32_t GFX_CONTRACT_MAGIC = 0x47584631;
// The writer writes the current version; the host also accepts the previous
// one, whose frames may be drawn without being complete.
constexpr int32_t GFX_CONTRACT_VERSION = 8;
constexpr int32_t GFX_CONTRACT_VERSION_PREVIOUS = 7;

// Frame flags (header word 2).
constexpr int32_t GFX_FRAME_CLEAR = 1;     // clear with the clear colour first
constexpr int32_t GFX_FRAME_COMPLETE = 2;  // finished and to be presented

// ---- Header words (gfx_cmd_i32[0..31]) ------------------------------------
// W: written by the game-side writer; H: written back by the host on every
// frame that passes the version gate.

constexpr int32_t GFX_HEADER_WORDS = 32;
constexpr int32_t GFX_HDR_MAGIC = 0;              // W
constexpr int32_t GFX_HDR_VERSION = 1;            // W
constexpr int32_t GFX_HDR_FLAGS = 2;              // W
constexpr int32_t GFX_HDR_LINE_COUNT = 3;         // W
constexpr int32_t GFX_HDR_INSTANCE_COUNT = 4;     // W
constexpr int32_t GFX_HDR_LINES_DROPPED = 5;      // W, diagnostic
constexpr int32_t GFX_HDR_INSTANCES_REFUSED = 6;  // W, diagnostic: capacities of refused run begins
constexpr int32_t GFX_HDR_TEXT_COUNT = 7;         // W
constexpr int32_t GFX_HDR_TEXTS_DROPPED = 8;      // W, diagnostic
constexpr int32_t GFX_HDR_TEXT_BYTES = 9;         // W: bytes used in gfx_cmd_u8, NULs included
constexpr int32_t GFX_HDR_LOGICAL_W = 10;         // H
constexpr int32_t GFX_HDR_LOGICAL_H = 11;         // H
constexpr int32_t GFX_HDR_NATIVE_W = 12;          // H
constexpr int32_t GFX_HDR_NATIVE_H = 13;          // H
constexpr int32_t GFX_HDR_DRAWABLE_W = 14;        // H
constexpr int32_t GFX_HDR_DRAWABLE_H = 15;        // H
constexpr int32_t GFX_HDR_SAFE_X = 16;            // H: floor, logical units
constexpr int32_t GFX_HDR_SAFE_Y = 17;            // H: floor, logical units
constexpr int32_t GFX_HDR_SAFE_W = 18;            // H: ceiling, logical units
constexpr int32_t GFX_HDR_SAFE_H = 19;            // H: ceiling, logical units
constexpr int32_t GFX_HDR_DISPLAY_GENERATION = 20;  // H
constexpr int32_t GFX_HDR_DENSITY_GENERATION = 21;  // H
constexpr int32_t GFX_HDR_ORDER_COUNT = 22;       // W
constexpr int32_t GFX_HDR_ORDER_DROPPED = 23;     // W, diagnostic
constexpr int32_t GFX_HDR_RECT_COUNT = 24;        // W
constexpr int32_t GFX_HDR_RECTS_DROPPED = 25;     // W, diagnostic
constexpr int32_t GFX_HDR_RESERVED_26 = 26;       // neither side writes it
constexpr int32_t GFX_HDR_CLIP_COUNT = 27;        // W (this writer always writes 0)
constexpr int32_t GFX_HDR_RESERVED_28 = 28;       // W writes 0 at frame begin; H ignores it
constexpr int32_t GFX_HDR_RUN_COUNT = 29;         // W
constexpr int32_t GFX_HDR_RUN_BEGINS_REFUSED = 30;  // W, diagnostic
constexpr int32_t GFX_HDR_RESERVED_31 = 31;       // neither side writes it

// The span of words the host writes back.
constexpr int32_t GFX_HDR_HOST_FIRST = GFX_HDR_LOGICAL_W;
constexpr int32_t GFX_HDR_HOST_LAST = GFX_HDR_DENSITY_GENERATION;

// ---- Limits ---------------------------------------------------------------

constexpr int32_t GFX_MAX_POOL_SLOTS = 10000;  // lines + rectangles
constexpr int32_t GFX_MAX_LINES = GFX_MAX_POOL_SLOTS;
constexpr int32_t GFX_MAX_INSTANCES = 4096;
constexpr int32_t GFX_MAX_RUNS = 4096;
constexpr int32_t GFX_MAX_TEXTS = 2048;
constexpr int32_t GFX_MAX_TEXT_BYTES = GFX_CMD_U8_BYTES;
constexpr int32_t GFX_MAX_CLIPS = 256;
constexpr int32_t GFX_MAX_CLIP_DEPTH = 256;
// One entry per line or rectangle, run and text, and a push and a pop per
// clip rectangle.
constexpr int32_t GFX_MAX_ORDER =
    GFX_MAX_POOL_SLOTS + GFX_MAX_INSTANCES + GFX_MAX_TEXTS + GFX_MAX_CLIPS + GFX_MAX_CLIPS;
// The writer's own cut for one text command.
constexpr int32_t GFX_MAX_TEXT_COMMAND_BYTES = 1024;

// ---- Regions of gfx_cmd_i32 -----------------------------------------------

// SpriteInstance k, integer part: handle, colour (0xRRGGBBAA), reserved (0).
constexpr int32_t GFX_I32_INSTANCE_BASE = 32;
constexpr int32_t GFX_INSTANCE_WORDS = 3;
constexpr int32_t GFX_INSTANCE_HANDLE = 0;
constexpr int32_t GFX_INSTANCE_COLOUR = 1;
constexpr int32_t GFX_INSTANCE_RESERVED = 2;

// TextEntry t, integer part: font, offset (>= 0 a byte offset into gfx_cmd_u8,
// < 0 minus a cached text handle), length in bytes (0 for a cached text).
constexpr int32_t GFX_I32_TEXT_BASE = GFX_I32_INSTANCE_BASE + GFX_INSTANCE_WORDS * GFX_MAX_INSTANCES;
constexpr int32_t GFX_TEXT_WORDS = 3;
constexpr int32_t GFX_TEXT_FONT = 0;
constexpr int32_t GFX_TEXT_OFFSET = 1;
constexpr int32_t GFX_TEXT_LENGTH = 2;

// SpriteRun r: first instance, count, clip (-1 none), then five reserved
// parameters that must be 0.
constexpr int32_t GFX_I32_RUN_BASE = GFX_I32_TEXT_BASE + GFX_TEXT_WORDS * GFX_MAX_TEXTS;
constexpr int32_t GFX_RUN_WORDS = 8;
constexpr int32_t GFX_RUN_FIRST = 0;
constexpr int32_t GFX_RUN_COUNT = 1;
constexpr int32_t GFX_RUN_CLIP = 2;
constexpr int32_t GFX_RUN_MATERIAL = 3;
constexpr int32_t GFX_RUN_BLEND = 4;
constexpr int32_t GFX_RUN_FILTER = 5;
constexpr int32_t GFX_RUN_PASS = 6;
constexpr int32_t GFX_RUN_FLAGS = 7;

// OrderEntry n: kind << 14 | command index.
constexpr int32_t GFX_I32_ORDER_BASE = GFX_I32_RUN_BASE + GFX_RUN_WORDS * GFX_MAX_RUNS;

// ---- Regions of gfx_cmd_f32 -----------------------------------------------

// Clear colour r, g, b, a.
constexpr int32_t GFX_F32_CLEAR_BASE = 0;
constexpr int32_t GFX_CLEAR_FLOATS = 4;

// The shared pool: lines from the front, rectangles from the back, so the
// two share one budget and never overlap.
constexpr int32_t GFX_F32_POOL_BASE = GFX_F32_CLEAR_BASE + GFX_CLEAR_FLOATS;
constexpr int32_t GFX_POOL_SLOT_FLOATS = 8;
constexpr int32_t GFX_F32_POOL_END = GFX_F32_POOL_BASE + GFX_POOL_SLOT_FLOATS * GFX_MAX_POOL_SLOTS;
// Rectangle 0 takes the last slot of the pool.
constexpr int32_t GFX_F32_RECT_BASE = GFX_F32_POOL_END - GFX_POOL_SLOT_FLOATS;
// ContractLine: x1, y1, x2, y2, r, g, b, a.
constexpr int32_t GFX_LINE_X1 = 0;
constexpr int32_t GFX_LINE_Y1 = 1;
constexpr int32_t GFX_LINE_X2 = 2;
constexpr int32_t GFX_LINE_Y2 = 3;
// ContractRect: x, y, w, h, r, g, b, a.
constexpr int32_t GFX_RECT_X = 0;
constexpr int32_t GFX_RECT_Y = 1;
constexpr int32_t GFX_RECT_W = 2;
constexpr int32_t GFX_RECT_H = 3;
// Colour of either record.
constexpr int32_t GFX_POOL_R = 4;
constexpr int32_t GFX_POOL_G = 5;
constexpr int32_t GFX_POOL_B = 6;
constexpr int32_t GFX_POOL_A = 7;

// SpriteInstance k, float part.
constexpr int32_t GFX_F32_INSTANCE_BASE = GFX_F32_POOL_END;
constexpr int32_t GFX_INSTANCE_FLOATS = 13;
constexpr int32_t GFX_INSTANCE_X = 0;
constexpr int32_t GFX_INSTANCE_Y = 1;
constexpr int32_t GFX_INSTANCE_W = 2;
constexpr int32_t GFX_INSTANCE_H = 3;
constexpr int32_t GFX_INSTANCE_SRC_X = 4;
constexpr int32_t GFX_INSTANCE_SRC_Y = 5;
constexpr int32_t GFX_INSTANCE_SRC_W = 6;
constexpr int32_t GFX_INSTANCE_SRC_H = 7;
constexpr int32_t GFX_INSTANCE_ORIGIN_X = 8;
constexpr int32_t GFX_INSTANCE_ORIGIN_Y = 9;
constexpr int32_t GFX_INSTANCE_SCALE_X = 10;
constexpr int32_t GFX_INSTANCE_SCALE_Y = 11;
constexpr int32_t GFX_INSTANCE_ROTATION = 12;

// TextEntry t, float part: x, y, r, g, b, a.
constexpr int32_t GFX_F32_TEXT_BASE = GFX_F32_INSTANCE_BASE + GFX_INSTANCE_FLOATS * GFX_MAX_INSTANCES;
constexpr int32_t GFX_TEXT_FLOATS = 6;
constexpr int32_t GFX_TEXT_X = 0;
constexpr int32_t GFX_TEXT_Y = 1;
constexpr int32_t GFX_TEXT_R = 2;
constexpr int32_t GFX_TEXT_G = 3;
constexpr int32_t GFX_TEXT_B = 4;
constexpr int32_t GFX_TEXT_A = 5;

// ClipRect c: x, y, w, h.
constexpr int32_t GFX_F32_CLIP_BASE = GFX_F32_TEXT_BASE + GFX_TEXT_FLOATS * GFX_MAX_TEXTS;
constexpr int32_t GFX_CLIP_FLOATS = 4;

// ---- Order entries --------------------------------------------------------

constexpr int32_t GFX_ORDER_KIND_SHIFT = 14;
constexpr int32_t GFX_ORDER_KIND_SCALE = 1 << GFX_ORDER_KIND_SHIFT;  // 16384
constexpr int32_t ORDER_LINE = 1;        // line index
constexpr int32_t ORDER_SPRITE_RUN = 2;  // run index
constexpr int32_t ORDER_TEXT = 3;        // text index
constexpr int32_t ORDER_RECT = 4;        // rectangle index
constexpr int32_t ORDER_CLIP_PUSH = 5;   // clip rectangle index
constexpr int32_t ORDER_CLIP_POP = 6;    // index 0

// ---- Element positions ----------------------------------------------------

constexpr int32_t gfx_line_f32(int32_t i) { return GFX_F32_POOL_BASE + GFX_POOL_SLOT_FLOATS * i; }
constexpr int32_t gfx_rect_f32(int32_t j) { return GFX_F32_RECT_BASE - GFX_POOL_SLOT_FLOATS * j; }
constexpr int32_t gfx_instance_i32(int32_t k) { return GFX_I32_INSTANCE_BASE + GFX_INSTANCE_WORDS * k; }
constexpr int32_t gfx_instance_f32(int32_t k) { return GFX_F32_INSTANCE_BASE + GFX_INSTANCE_FLOATS * k; }
constexpr int32_t gfx_text_i32(int32_t t) { return GFX_I32_TEXT_BASE + GFX_TEXT_WORDS * t; }
constexpr int32_t gfx_text_f32(int32_t t) { return GFX_F32_TEXT_BASE + GFX_TEXT_FLOATS * t; }
constexpr int32_t gfx_run_i32(int32_t r) { return GFX_I32_RUN_BASE + GFX_RUN_WORDS * r; }
constexpr int32_t gfx_clip_f32(int32_t c) { return GFX_F32_CLIP_BASE + GFX_CLIP_FLOATS * c; }
constexpr int32_t gfx_order_i32(int32_t n) { return GFX_I32_ORDER_BASE + n; }
constexpr int32_t gfx_order_entry(int32_t kind, int32_t index) { return kind * GFX_ORDER_KIND_SCALE + index; }

// The regions tile each buffer exactly.
static_assert(GFX_I32_TEXT_BASE == 12320);
static_assert(GFX_I32_RUN_BASE == 18464);
static_assert(GFX_I32_ORDER_BASE == 51232);
static_assert(GFX_MAX_ORDER == 16656);
static_assert(GFX_I32_ORDER_BASE + GFX_MAX_ORDER == GFX_CMD_I32_WORDS);
static_assert(GFX_F32_RECT_BASE == 79996);
static_assert(GFX_F32_INSTANCE_BASE == 80004);
static_assert(GFX_F32_TEXT_BASE == 133252);
static_assert(GFX_F32_CLIP_BASE == 145540);
static_assert(GFX_F32_CLIP_BASE + GFX_CLIP_FLOATS * GFX_MAX_CLIPS == GFX_CMD_F32_FLOATS);
static_assert(gfx_rect_f32(GFX_MAX_POOL_SLOTS - 1) == gfx_line_f32(0));
static_assert(gfx_order_entry(ORDER_SPRITE_RUN, 5) == 32773);
