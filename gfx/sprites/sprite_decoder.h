// Sprite files are decoded in a process of their own (woldrun_sprite_decoder,
// beside the executable), so that no file can stall, exhaust or crash the
// game whatever a decoder does with it. The game opens the file, starts the
// decoder with posix_spawn, limits it before it reads a byte (CPU time,
// address space where the build allows, no core files; its resident size
// and a wall-clock limit watched from here), hands it the file's descriptor
// and a sealed memfd for the pixels, and checks its answer: a decoder past
// a limit is killed and the sprite refused with a word of its own, which
// the bake's usual failure lines follow.
#pragma once

#include <cstddef>
#include <cstdint>

#include "gfx/decoder/decoder_protocol.h"

// What the decoded file was; all zero for SVG.
struct SpriteSource {
    int32_t width;
    int32_t height;
    int32_t enlarged;        // 1: scaled up to fill the requested size
    uint64_t decoded_bytes;  // width x height x 4
};

// The file as the bake opened it, before a byte was read: a rewrite, a
// replacement or a removal changes one of these.
struct SpriteFileIdentity {
    int64_t seconds;      // modification time; all 0 when the file could not be opened
    int64_t nanoseconds;
    uint64_t bytes;
    uint64_t inode;
};

// What a decode asks beyond the raster: the sprite limits, as the bake
// read them.
struct SpriteDecodeLimits {
    int64_t file_bytes;
    int64_t dimension;
    int64_t pixels;
};

// Straight-alpha RGBA of exactly width x height (malloc'd), as the page
// textures take it, from the file at path, read as SVG when svg_name, else
// by its content (each colour rounded as premultiplied and turned back, so
// that it is what premultiplied decoding and unpremultiplied upload give); *source describes
// a decoded PNG (all zero otherwise) and *identity the file as opened.
// Null on any failure or refusal, with its lines written.
uint8_t* gfx_decode_sprite(const char* path, int32_t width, int32_t height, int32_t svg_name,
                           const SpriteDecodeLimits& limits, SpriteSource* source, SpriteFileIdentity* identity);

// A decode started ahead of the bake that takes it, decoded side by side
// with others (a few decoders at once, up to the cores) while the main
// thread goes on; its lines are written when it is taken.
struct SpriteDecodeJob;
// Null only when the job could not be made (the bake then decodes anew).
SpriteDecodeJob* gfx_decode_sprite_begin(const char* path, int32_t width, int32_t height, int32_t svg_name,
                                         const SpriteDecodeLimits& limits);
// 1 when the job decodes what a bake of path at width x height asks.
int32_t gfx_decode_sprite_asks(const SpriteDecodeJob* job, const char* path, int32_t width, int32_t height,
                               int32_t svg_name);
// 1 once the job's decode is over (taking it will not wait).
int32_t gfx_decode_sprite_done(const SpriteDecodeJob* job);
// 1 when the file is still the one the job opened (or is still missing):
// a decode started ahead of a change to the file is not taken.
int32_t gfx_decode_sprite_current(const SpriteDecodeJob* job);
// Waits for the job and takes its result as gfx_decode_sprite gives it;
// frees the job.
uint8_t* gfx_decode_sprite_end(SpriteDecodeJob* job, SpriteSource* source, SpriteFileIdentity* identity);
// Asks the job's decoder to end without waiting for it (a discard then
// waits less).
void gfx_decode_sprite_end_soon(SpriteDecodeJob* job);
// Ends the job's decoder, waits for the job and drops it, its lines
// unwritten.
void gfx_decode_sprite_discard(SpriteDecodeJob* job);

// The check of a decoder's answer, `got` bytes of it read, to a raster of
// width x height: null when it is sound, else the word it is refused with
// (decoder-answer-short, -long or -wrong).
const char* gfx_decoder_answer_fault(const DecoderAnswer& answer, size_t got, int32_t width, int32_t height,
                                     int32_t svg_name);

// The decoder's limits, per file, and the budget of the whole folder at one
// raster.
struct SpriteDecoderLimits {
    int32_t cpu_seconds;      // CPU time: killed by the kernel past it
    int32_t wall_ms;          // a decoder that has not answered by then is killed
    uint64_t resident_bytes;  // resident size, watched while it runs
    uint64_t address_bytes;   // address space (0: not limited, as under the sanitizers)
    int64_t budget_ms;        // CPU time of every decode at one sprite density
                              // (KAVRIN_GFX_SPRITE_DECODE_BUDGET_MS, read once)
};
SpriteDecoderLimits gfx_sprite_decoder_limits();

// What the decoders at the current density have spent of the budget.
int64_t gfx_sprite_decoder_spent_ms();

// Forgets the decoder's path, whether it could be started and what the
// budget holds, so that a later start-up looks again.
void gfx_sprite_decoder_forget();
