// The services the game module calls on the host: fonts, text measuring,
// sprites and text labels filled into the game's records, text copies
// between registered buffers, and preference files. Everything is passed by
// name (NameKey) and resolved through the state registry; results are
// written back into the game's records by name. Main thread only, from
// inside the game's entries. Failures are reported only by the result.
//
// This header is part of the door between host and game: plain C++ types,
// no SDL.
#pragma once

#include <cstdint>

#include "host/guest_api/name_key.h"

// --- Resources -------------------------------------------------------------

// A font from the asset file named by path at size pixels; 0 on failure.
int32_t guest_load_font(NameKey path, int32_t size);
// Width of a text in logical pixels with a live font; 0.0 on failure.
float guest_measure_text(int32_t font, NameKey text);

// A record argument is (record, index, count): index < 0 names the scalar
// record whose fields are the scalars "record.field"; 0 <= index < count
// names element index of the field arrays (record, field); any other index
// is refused.

// Loads a sprite at width x height logical pixels into a SpriteResource
// record (sprite_ref, width, height), releasing the one it held before.
// 1 done, 0 refused or failed (the record is then unchanged).
int32_t guest_request_sprite(NameKey record, int32_t index, int32_t count, NameKey path,
                             int32_t width, int32_t height);
// Bakes a text label with a font into a LabelResource record (font, handle,
// width, height). 1 done, 0 refused or failed.
int32_t guest_request_label(NameKey record, int32_t index, int32_t count, int32_t font,
                            NameKey text);

// Copies n units from source (a u8 or i32 array, or a string constant) at
// source_offset to the array destination at destination_offset. Array
// sources are read whole before anything is stored, so overlapping copies
// within one buffer behave as a move. The destination's .length is left
// to the caller.
void guest_copy_text(NameKey destination, int32_t destination_offset, NameKey source,
                     int32_t source_offset, int32_t n);

// --- Preference files ----------------------------------------------------

// Reads the text preference into the destination buffer, at most max bytes:
// the byte count, or -1. The destination's .length is left to the caller.
int32_t guest_pref_read_text(NameKey app_id, NameKey key, NameKey destination, int32_t max);
// The stored integer preference, else fallback.
int32_t guest_pref_read_int(NameKey app_id, NameKey key, int32_t fallback);
// Writes the first length bytes of the text; 1 written, 0 failed (also when
// length passes the end of the text).
int32_t guest_pref_write_text(NameKey app_id, NameKey key, NameKey text, int32_t length);
// 1 written, 0 failed.
int32_t guest_pref_write_int(NameKey app_id, NameKey key, int32_t value);

// --- Record fields ---------------------------------------------------------

// The i32 field of a record; index < 0 reads the scalar record.field.
int32_t record_get_i32(NameKey record, int32_t index, const char* field);
// Stores an i32 field: the scalar record.field for index < 0, element index
// of (record, field) for 0 <= index < count, else nothing.
void record_set_i32(NameKey record, int32_t index, int32_t count, const char* field, int32_t value);
