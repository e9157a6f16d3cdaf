// Validation of one frame of the game's command buffers, and the contract
// trace of an accepted frame.
//
// Validation is the wall between the game's buffers and the renderer: a
// frame that passes it can be walked by the drawer without bounds checks.
#pragma once

#include <cstdint>

// ContractFailure: 0 for a valid frame.
enum ContractFailure : int32_t {
    CONTRACT_VALID = 0,
    CONTRACT_MISSING_I32_BUFFER = 1,
    CONTRACT_MISSING_F32_BUFFER = 2,
    CONTRACT_INVALID_MAGIC = 3,
    CONTRACT_UNSUPPORTED_VERSION = 4,
    CONTRACT_NEGATIVE_COUNT = 5,
    CONTRACT_EXCESSIVE_COUNT = 6,
    CONTRACT_INVALID_TEXT_SPAN = 7,
    CONTRACT_INVALID_ORDER_REFERENCE = 8,
    CONTRACT_INVALID_CLIP_STACK = 9,
    CONTRACT_INVALID_SPRITE_RUN = 10,
    CONTRACT_INVALID_SPRITE_INSTANCE = 11,
};

// The header counts clamped to their limits (rectangles to what the lines
// leave of the pool). For a valid frame clamping changes nothing.
struct GfxFrameCounts {
    int32_t lines;      // L, word 3
    int32_t rects;      // R, word 24
    int32_t instances;  // S, word 4
    int32_t texts;      // T, word 7
    int32_t text_bytes; // B, word 9
    int32_t clips;      // K, word 27
    int32_t order;      // O, word 22
    int32_t runs;       // U, word 29
};

// Either buffer may be null. The byte buffer is not needed: text spans are
// checked against the header's byte count.
int32_t gfx_validate_frame(const int32_t* cmd_i32, const float* cmd_f32);

// The log words of a failure code ("invalid_magic", "command_header", ...);
// any code outside the table is "unknown_validation_failure" / "none".
const char* gfx_contract_failure_name(int32_t code);
const char* gfx_contract_failure_stage(int32_t code);

GfxFrameCounts gfx_clamp_frame_counts(const int32_t* cmd_i32);

// A 32-bit digest of a valid frame in painter's order; 0 for an invalid one.
uint32_t gfx_trace_frame(const int32_t* cmd_i32, const float* cmd_f32, const uint8_t* cmd_u8);
