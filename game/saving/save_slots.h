// Saved progress: the 133-byte checksummed payload, the two alternating
// slots "progress-a" (odd generations) and "progress-b" (even ones) with
// their commit markers, loading, and the one-time import of the older
// per-course integer keys.
//
// A payload is written before its commit marker, and a slot counts at load
// only when its marker names the generation it holds, so a save cut short
// anywhere leaves the previous generation (in the other slot) in force.
#pragma once

#include <cstdint>

#include "host/guest_api/name_key.h"

constexpr int32_t kProgressPayloadLength = 133;
// Each base-100 digit d is stored as the byte d + kProgressDigitBias.
constexpr int32_t kProgressDigitBias = 20;

// Appends n base-100 digits of v (most significant first) to a text buffer.
void encode_digits(NameKey buffer, int32_t value, int32_t digits);
// The value of n digits at offset, or -1 when one of the bytes is not a
// digit byte (20..119).
int32_t decode_digits(NameKey buffer, int32_t offset, int32_t digits);
// Work record -> payload in buffer; false when the record is invalid.
bool encode_progress_payload(NameKey buffer);
// Payload in buffer -> work record; true when well formed and valid.
bool decode_progress_payload(NameKey buffer);

// A text preference into buffer: the byte count, or -1 (length 0).
int32_t read_payload(NameKey app, NameKey key, NameKey buffer);
// The buffer's used bytes into a text preference.
bool write_payload(NameKey app, NameKey key, NameKey buffer);

// The work record, taken from `app.progress` by progress_to_work and then
// changed, becomes the next generation: below the generation cap it is
// numbered, checksummed, validated and saved; in either case it is then
// applied. A failed save keeps the change in memory only.
void commit_progress_work();

// A finished course recorded in the player's progress and saved:
// progress_to_work, record_course_result, commit_progress_work. The world's
// course result hook.
void save_course_result(int32_t course, int32_t stars, int32_t ticks);

// Stores the (already advanced) work record in the slot of its generation:
// payload first, then the commit marker. False when nothing or not all of
// it was stored; the change then lives in memory only.
bool save_progress();
// What load_progress found in one slot.
struct SlotSummary {
    int32_t valid;       // 1 when the slot holds a committed, valid record
    int32_t generation;  // its generation; meaningful only when valid
};

// 0 slot A, 1 slot B, -1 neither. B wins only with a greater generation.
int32_t compare_slot_summaries(SlotSummary a, SlotSummary b);
// Loads the newer committed slot into `app.progress`; false when neither
// slot holds a committed, valid record.
bool load_progress();

// Reads "stars-NN" and "best-NN" of one course into `app.progress`.
void read_legacy_course_keys(int32_t course);
// Whether the imported stars and best times in the work record, with this
// unlocked count, form a consistent record. Only looks.
bool validate_legacy_progress(int32_t unlocked);
// Completes the work record around accepted imported values: the unlocked
// count, generation 1, the newest course selected, checksum and validity.
void complete_legacy_work(int32_t unlocked);
// The one-time import of the older layout, run when no slot loads; saves
// the imported record into slot A.
bool migrate_legacy_progress();
