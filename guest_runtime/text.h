// Fixed-capacity byte texts, reached by name through the state registry.
//
// A text buffer is a u8 array registered under its NameKey (field 0) with
// the i32 size scalars "<name>.length" (bytes in use), "<name>.max_length"
// (capacity) and "<name>.char_length" (characters in use). Every writer
// here stores a 0 byte after the last used byte, so at most capacity - 1
// bytes are text. A source text may also be a string constant, whose length
// and capacity are both its byte length; reading a constant at or past its
// end gives 0.
//
// All element access goes through the registry: each call looks a text's
// arrays up once (registry_int_view) and then reads and stores exactly as
// the registry's element accessors would, dropping writes outside a bound
// buffer and leaving growth to the registry. The few calls that
// would need bytes a buffer does not have (noted below) do nothing and
// return a defined value instead of trapping: the game module has no
// exceptions, and no caller in the game relies on them.
#pragma once

#include <cstdint>

#include "host/guest_api/name_key.h"

// ".length", 0 when negative, cut to the capacity when that is positive and
// smaller.
int32_t text_length(NameKey t);

// ".max_length", 0 when negative.
int32_t text_capacity(NameKey t);

// The capacity when positive, else text_length: how far a text may be read.
int32_t text_limit(NameKey t);

// Stores n as ".length" (resp. ".char_length"; both for text_set_lengths),
// with a negative n taken as 0 and n cut to the capacity when that is
// positive and smaller.
void text_set_length(NameKey t, int32_t n);
void text_set_char_length(NameKey t, int32_t n);
void text_set_lengths(NameKey t, int32_t n);

// Byte i (0..255). Outside [0, capacity) the result is 0 and nothing is read.
int32_t text_byte_at(NameKey t, int32_t i);

// Copies src into dst up to src's first 0 byte, at most count - 1 bytes
// (count cut to dst's capacity), terminates it and sets both ".length" and
// ".char_length" to the copied length, which is returned. A count <= 0
// writes nothing and returns 0.
int32_t text_copy(NameKey dst, NameKey src, int32_t count);

// Appends src to dst as far as dst's room allows (keeping a byte for the
// terminator) and returns the new length; ".char_length" is left as it was.
// A full dst is left untouched and its length returned.
int32_t text_append(NameKey dst, NameKey src);

// Appends the low byte of b and a terminator and returns the new length; a
// 0 byte just terminates at the current length. Without room for what it
// would write (two bytes, or one for a 0 byte) it writes nothing and
// returns the current length.
int32_t text_append_byte(NameKey dst, int32_t b);

// Writes value in decimal ('-' first when negative) at column, terminates
// it, sets ".length" to the end column and returns it. Returns -1 and
// writes nothing when column is negative or the digits and terminator do
// not fit within the capacity. Bytes after the terminator keep their values.
int32_t text_write_int(NameKey dst, int32_t value, int32_t column);

// text_write_int at the current length.
int32_t text_append_int(NameKey dst, int32_t value);

// Empties the text: byte 0 = 0 and ".length" = 0 (".char_length" is left
// as it was). A text without capacity is left untouched.
void text_clear(NameKey dst);
