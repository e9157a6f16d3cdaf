// Preference files: one small file per key in SDL's per-user preference
// folder for "KavrinLang" and the application id, holding either a line of
// text ("<key>.ascii") or one decimal i32 and a newline ("<key>.i32").
//
// Reads are strict (a file that is too long, holds a stray byte or does not
// parse is a failure), and every write goes through "<path>.tmp", which is
// flushed and synced to the disk and then renamed over the final path, the
// folder synced after it, so a file is always either its old or its new
// content whole. The temporary file is always created afresh, never
// through a symbolic link, and only regular files are read (a FIFO or a
// device reads as a missing file). An XDG_DATA_HOME that is not an
// absolute path is ignored for $HOME/.local/share; with no absolute HOME
// either, every read gives its failure result and every write fails.
// Nothing is logged: every failure is the result. Main thread only.
#pragma once

#include <cstdint>

// Text files hold bytes 20 to 126: the printable ASCII range, widened down
// to 20 because the saved progress payload is made of the digit bytes
// 20..119 and must come back unchanged. Tab, newline, carriage return, NUL
// and bytes of 127 and above stay refused.
constexpr int32_t kPrefTextByteMin = 20;
constexpr int32_t kPrefTextByteMax = 126;
constexpr int32_t kPrefNameMaxLength = 63;
constexpr int32_t kPrefPathMaxLength = 1023;
constexpr int32_t kPrefTempPathMaxLength = 1031;

constexpr bool pref_text_byte_ok(int32_t b) { return b >= kPrefTextByteMin && b <= kPrefTextByteMax; }

// 1 when name is 1 to 63 characters of A-Z, a-z, 0-9, '_' and '-', else 0;
// no valid name can leave the folder.
int32_t pref_name_is_valid(const char* name);

// Reads the text file into buffer: the byte count (0 to capacity), or -1
// when it is missing, longer than capacity or holds a byte outside 20..126.
int32_t pref_read_text(const char* app_id, const char* key, uint8_t* buffer, int32_t capacity);
// The integer stored in the file, or fallback when it is missing or is not
// exactly one line holding one decimal i32.
int32_t pref_read_int(const char* app_id, const char* key, int32_t fallback);
// 1 when the file now holds exactly these bytes (each 20..126), else 0 with
// the previous file left whole.
int32_t pref_write_text(const char* app_id, const char* key, const uint8_t* bytes, int32_t length);
// 1 when the file now holds the value as "%d\n", else 0.
int32_t pref_write_int(const char* app_id, const char* key, int32_t value);

// Test hook: when set, called after each step of a file write (1 temporary
// file created, 2 bytes written, 3 flushed, 4 synced, 5 closed, 6 renamed
// over the final path, 7 folder synced). Crash tests end the process there.
// Null (off) unless a test sets it.
using PrefWriteStepHook = void (*)(int32_t step);
void pref_set_write_step_hook(PrefWriteStepHook hook);
