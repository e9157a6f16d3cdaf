// Game-side command writer: builds one frame of drawing commands in the
// shared command buffers (gfx_cmd_i32, gfx_cmd_f32, gfx_cmd_u8), laid out as
// gfx/contract/render_contract.h says.
//
// Every drawer of the game appends commands only through these functions.
// The writer never fails loudly: a command that does not fit is dropped and
// counted in the frame header, and a frame that cannot be finished cleanly
// is replaced at frame end by an empty, incomplete frame that the host
// skips. Colours r, g, b, a are floats 0..1; positions are logical units.
// Sprite colours are packed 0xRRGGBBAA (-1 is opaque white).
#pragma once

#include <cstdint>

#include "host/guest_api/name_key.h"

// ---- Framing --------------------------------------------------------------

// Starts a frame; a second begin while a frame is being built marks that
// frame invalid (it is then discarded at frame end) and changes nothing else.
void gfx_frame_begin();
// Closes the frame with the render body's code: 0 and a complete frame when
// everything was in order; otherwise the header is reset to an empty frame
// with flags 0 and the code is returned unchanged.
int32_t gfx_frame_end(int32_t code);
// An empty frame of the current version; closes any open sprite run.
void gfx_reset_frame_header();
// Sets the frame's complete flag.
void gfx_mark_frame_complete();
// Appends kind << 14 | index to the order list: 1 appended, 0 dropped.
int32_t gfx_append_order_entry(int32_t kind, int32_t index);

// ---- Shapes and texts -----------------------------------------------------

void gfx_draw_line(float x1, float y1, float x2, float y2, float r, float g, float b, float a);
// A filled rectangle with its top-left corner at (x, y).
void gfx_draw_rect(float x, float y, float w, float h, float r, float g, float b, float a);
// The used bytes of a text buffer or string constant (at most 1,024), with
// its top-left corner at (x, y).
void gfx_draw_text(int32_t font, NameKey text, float x, float y, float r, float g, float b, float a);
// A pre-baked label (CachedTextHandle > 0).
void gfx_draw_label(int32_t font, int32_t label, float x, float y, float r, float g, float b,
                    float a);
// The label of a LabelResource record (its font and handle fields), when
// both are positive; otherwise nothing is drawn or counted. The record is
// given in the record-argument form; only its key is used.
void gfx_draw_label_record(NameKey record, int32_t index, int32_t count, float x, float y, float r,
                           float g, float b, float a);

// ---- Sprite runs ----------------------------------------------------------
// One run is open at a time. A run is opened with the number of instances it
// may hold, filled with adds and closed by a commit (of any count up to the
// instances added) or an abort; an open run at frame end discards the frame.

// A token > 0 for the opened run, or 0 when refused. clip is -1 (none) or a
// clip rectangle index; material, blend, filter, pass and flags must be 0.
int32_t gfx_sprite_writer_begin(int32_t capacity, int32_t clip, int32_t material, int32_t blend,
                                int32_t filter, int32_t pass, int32_t flags);
// 1 added, 0 refused (nothing is counted for a refusal).
int32_t gfx_sprite_writer_add(int32_t token, int32_t handle, int32_t colour, int32_t reserved,
                              float x, float y, float w, float h, float source_x, float source_y,
                              float source_w, float source_h, float origin_x, float origin_y,
                              float scale_x, float scale_y, float rotation);
// Writes the run of the first count instances added: 1 closed, 0 refused.
int32_t gfx_sprite_writer_commit(int32_t token, int32_t count);
// 1 closed, 0 refused.
int32_t gfx_sprite_writer_abort(int32_t token);

// The same over a SpriteWriter record (record-argument form; only the key is
// used), which keeps the run's token in its "token" field.
int32_t sprite_writer_begin(NameKey record, int32_t index, int32_t count, int32_t capacity,
                            int32_t clip, int32_t material, int32_t blend, int32_t filter,
                            int32_t pass, int32_t flags);
int32_t sprite_writer_add(NameKey record, int32_t index, int32_t count, int32_t handle,
                          int32_t colour, int32_t reserved, float x, float y, float w, float h,
                          float source_x, float source_y, float source_w, float source_h,
                          float origin_x, float origin_y, float scale_x, float scale_y,
                          float rotation);
int32_t sprite_writer_commit(NameKey record, int32_t index, int32_t count, int32_t instances);
int32_t sprite_writer_abort(NameKey record, int32_t index, int32_t count);

// One sprite as a run of its own.
void gfx_draw_sprite(int32_t handle, float x, float y, float w, float h, float source_x,
                     float source_y, float source_w, float source_h, float origin_x,
                     float origin_y, float scale_x, float scale_y, float rotation, int32_t colour);
// The whole sprite filling (x, y, w, h), rotated by whole degrees about the
// box's centre, white with alpha 0..255.
void gfx_draw_sprite_centered(int32_t handle, float x, float y, float w, float h, int32_t rotation,
                              int32_t alpha);
