/*
 * Turns the work record into a fixed-length text payload and back, and keeps it in two preference
 * slots. Saving goes from commit_progress_work through save_progress to encode_progress_payload
 * and write_payload; loading reads both slots, then decodes and judges them one after the other.
 * Both decodes land in the same global work record, so a slot's result must be applied before the
 * next decode. Importing the older keys is a separate path that builds generation 1 and then joins
 * the normal save.
 */
#include "game/saving/save_slots.h"

#include "game/saving/pref_keys.h"
#include "game/saving/progress.h"
#include "guest_runtime/maths.h"
#include "guest_runtime/state_globals.h"
#include "guest_runtime/text.h"
#include "host/guest_api/registry_api.h"
#include "host/guest_api/services_api.h"

namespace {

// The preference names are part of the save format: after a change, existing saves would no longer
// be found.
constexpr NameKey kSlotAKey = name_key("progress-a");
constexpr NameKey kSlotBKey = name_key("progress-b");
constexpr NameKey kSlotACommitKey = name_key("progress-a-commit");
constexpr NameKey kSlotBCommitKey = name_key("progress-b-commit");
constexpr NameKey kLegacyUnlockedKey = name_key("unlocked");
constexpr NameKey kSlotABuffer = name_key("progress_slot_a_payload");
constexpr NameKey kSlotBBuffer = name_key("progress_slot_b_payload");

// Payload layout: magic, version, generation, unlocked, selected, then per
// course stars and best ticks, then the checksum.
constexpr int32_t kOffsetVersion = 2;
// Four base-100 digits, bytes 3 to 6, hold at most 99999999, which is exactly the generation cap.
constexpr int32_t kOffsetGeneration = 3;
constexpr int32_t kOffsetUnlocked = 7;
constexpr int32_t kOffsetSelected = 8;
constexpr int32_t kOffsetCourses = 9;
// One digit of stars and three of time; three digits hold at most 999999, the largest best time.
constexpr int32_t kCourseStride = 4;
// 9 + 30 * 4 = 129; the four checksum bytes then end the payload at 133.
constexpr int32_t kOffsetChecksum = 129;
constexpr int32_t kMagic0 = 0x51;  // 'Q'
constexpr int32_t kMagic1 = 0x5A;  // 'Z'

// The key of "<prefix>NN" for course NN, built the way the string constants
// "stars-00" .. "best-29" are hashed.
NameKey course_key(const char* prefix, int32_t course) {
    // Course 7 becomes "07"; two digits suffice for indexes below 100.
    const char digits[3] = {static_cast<char>('0' + course / 10), static_cast<char>('0' + course % 10), '\0'};
    return name_key_continue(name_key(prefix), digits);
}

// Decodes one slot into the work record and judges it: counted only when
// the whole payload was read, it decodes to a valid record and the commit
// marker names that record's generation.
SlotSummary judge_slot(int32_t read_result, NameKey buffer, int32_t marker) {
    SlotSummary summary{0, 0};
    // The order matters: only a successful decode puts this slot's generation into the work record
    // for the marker test. After a short or failed read the decode is skipped and the work record
    // keeps its earlier contents.
    if (read_result == kProgressPayloadLength && decode_progress_payload(buffer) &&
        marker == progress_record_work_generation) {
        summary.valid = 1;
        summary.generation = progress_record_work_generation;
    }
    return summary;
}

}  // namespace

void encode_digits(NameKey buffer, int32_t value, int32_t digits) {
    // Five base-100 digits hold every i32, so any digit before the last
    // five is 0 (100^(n-1) would not fit an i32 divisor anyway).
    for (int32_t k = digits; k > 5; --k) text_append_byte(buffer, kProgressDigitBias);
    const int32_t n = min_i32(digits, 5);
    // For 12345678 in four digits the divisor starts at 1000000 and the digits are 12, 34, 56, 78,
    // stored as bytes 32, 54, 76, 98. The value must be non-negative and fit the digit count, or
    // the first digit leaves 0 .. 99; validation ensures this for the payload's fields.
    int32_t divisor = 1;
    for (int32_t k = 1; k < n; ++k) divisor *= 100;
    int32_t v = value;
    for (int32_t k = 0; k < n; ++k) {
        text_append_byte(buffer, to_u8(wrap_add_i32(v / divisor, kProgressDigitBias)));
        v = v % divisor;
        if (divisor > 1) divisor = divisor / 100;
    }
}

int32_t decode_digits(NameKey buffer, int32_t offset, int32_t digits) {
    int32_t value = 0;
    for (int32_t k = 0; k < digits; ++k) {
        const int32_t d = text_byte_at(buffer, wrap_add_i32(offset, k)) - kProgressDigitBias;
        value = wrap_add_i32(wrap_mul_i32(value, 100), d);
        // One bad digit rejects the whole number. The bytes 32 and 54 give 12 and 34, hence 1234.
        if (d < 0 || d > 99) return -1;
    }
    return value;
}

bool encode_progress_payload(NameKey buffer) {
    // Validation includes the checksum, so the caller must have stored it already.
    if (!validate_progress_work()) return false;
    text_clear(buffer);
    text_append_byte(buffer, kMagic0);
    text_append_byte(buffer, kMagic1);
    encode_digits(buffer, progress_record_work_version, 1);
    encode_digits(buffer, progress_record_work_generation, 4);
    encode_digits(buffer, progress_record_work_unlocked, 1);
    encode_digits(buffer, progress_record_work_selected, 1);
    for (int32_t i = 0; i < kCourseCount; ++i) {
        encode_digits(buffer, progress_record_work_stars[i], 1);
        encode_digits(buffer, progress_record_work_best[i], 3);
    }
    encode_digits(buffer, progress_record_work_checksum, 4);
    // 2 magic bytes, 1 + 4 + 1 + 1 digits, 30 * 4 for the courses and 4 for the checksum add up to
    // 133.
    return text_length(buffer) == kProgressPayloadLength;
}

bool decode_progress_payload(NameKey buffer) {
    // Resetting first means that a wrong length or magic leaves a blank record, not the previous
    // slot's values.
    reset_progress_work();
    if (text_length(buffer) != kProgressPayloadLength) return false;
    if (text_byte_at(buffer, 0) != kMagic0 || text_byte_at(buffer, 1) != kMagic1) return false;
    // A -1 from decode_digits needs no test here: it breaks the range rule of each field in
    // validate_progress_work, and the checksum of an in-range record is never negative.
    progress_record_work_version = decode_digits(buffer, kOffsetVersion, 1);
    progress_record_work_generation = decode_digits(buffer, kOffsetGeneration, 4);
    progress_record_work_unlocked = decode_digits(buffer, kOffsetUnlocked, 1);
    progress_record_work_selected = decode_digits(buffer, kOffsetSelected, 1);
    for (int32_t i = 0; i < kCourseCount; ++i) {
        const int32_t at = kOffsetCourses + kCourseStride * i;
        progress_record_work_stars[i] = decode_digits(buffer, at, 1);
        progress_record_work_best[i] = decode_digits(buffer, at + 1, 3);
    }
    progress_record_work_checksum = decode_digits(buffer, kOffsetChecksum, 4);
    progress_record_work_valid = validate_progress_work() ? 1 : 0;
    return progress_record_work_valid != 0;
}

int32_t read_payload(NameKey app, NameKey key, NameKey buffer) {
    // Emptied before anything can fail, so an early return leaves no text from an earlier read.
    text_set_length(buffer, 0);
    const int32_t capacity = text_capacity(buffer);
    if (capacity <= 0) return -1;
    const int32_t n = guest_pref_read_text(app, key, buffer, capacity);
    // A count above the capacity is treated as a failed read, so the length is never set past the
    // buffer.
    if (n < 0 || n > capacity) {
        text_set_length(buffer, 0);
        return -1;
    }
    text_set_length(buffer, n);
    return n;
}

bool write_payload(NameKey app, NameKey key, NameKey buffer) {
    const int32_t n = registry_length(buffer, REGISTRY_LENGTH);
    if (n < 0 || n > text_capacity(buffer)) return false;
    return guest_pref_write_text(app, key, buffer, n) == 1;
}

bool save_progress() {
    // Computed afresh here, so a caller only has to have advanced the generation.
    progress_record_work_checksum = progress_checksum();
    if (!validate_progress_work()) return false;
    // Generation 7 goes to slot A and 8 to slot B, so two consecutive saves do not overwrite each
    // other.
    const bool slot_a = (progress_record_work_generation & 1) != 0;
    const NameKey buffer = slot_a ? kSlotABuffer : kSlotBBuffer;
    if (!encode_progress_payload(buffer)) return false;
    if (!write_payload(kAppId, slot_a ? kSlotAKey : kSlotBKey, buffer)) return false;
    // Only now may the marker name this generation: a payload that did not
    // reach its file must never be committed.
    return guest_pref_write_int(kAppId, slot_a ? kSlotACommitKey : kSlotBCommitKey,
                                progress_record_work_generation) == 1;
}

int32_t compare_slot_summaries(SlotSummary a, SlotSummary b) {
    if (a.valid && b.valid) return b.generation > a.generation ? 1 : 0;
    if (a.valid) return 0;
    if (b.valid) return 1;
    return -1;
}

void commit_progress_work() {
    if (progress_record_work_generation < kProgressMaxGeneration) {
        progress_record_work_generation = progress_record_work_generation + 1;
        // The generation feeds the checksum, so it must be raised first.
        progress_record_work_checksum = progress_checksum();
        progress_record_work_valid = validate_progress_work() ? 1 : 0;
        save_progress();
    }
    apply_progress_work();
}

void save_course_result(int32_t course, int32_t stars, int32_t ticks) {
    progress_to_work();
    record_course_result(course, stars, ticks);
    commit_progress_work();
}

bool load_progress() {
    const int32_t read_a = read_payload(kAppId, kSlotAKey, kSlotABuffer);
    const int32_t read_b = read_payload(kAppId, kSlotBKey, kSlotBBuffer);
    // The default of -1 stands for a missing marker and matches no valid record, whose generation
    // is at least 1.
    const int32_t marker_a = guest_pref_read_int(kAppId, kSlotACommitKey, -1);
    const int32_t marker_b = guest_pref_read_int(kAppId, kSlotBCommitKey, -1);
    progress_slot_a_summary_valid = 0;
    progress_slot_b_summary_valid = 0;

    const SlotSummary a = judge_slot(read_a, kSlotABuffer, marker_a);
    if (a.valid) {
        progress_slot_a_summary_valid = 1;
        progress_slot_a_summary_generation = a.generation;
        // Applied at once, before it is known whether B is newer, because judging B reuses the
        // work record.
        apply_progress_work();
    }
    // Decoding B overwrites the work record; it is applied only if it wins.
    const SlotSummary b = judge_slot(read_b, kSlotBBuffer, marker_b);
    if (b.valid) {
        progress_slot_b_summary_valid = 1;
        progress_slot_b_summary_generation = b.generation;
    }
    const int32_t choice = compare_slot_summaries(a, b);
    // A choice of 1 implies that B was valid, so the work record still holds B's decoded values
    // and they replace A's.
    if (choice == 1) apply_progress_work();
    return choice != -1;
}

void read_legacy_course_keys(int32_t course) {
    if (course < 0 || course >= kCourseCount) return;
    // A missing key reads as 0, the value of an unfinished course.
    app_progress_stars[course] = guest_pref_read_int(kAppId, course_key("stars-", course), 0);
    app_progress_best[course] = guest_pref_read_int(kAppId, course_key("best-", course), 0);
}

// Repeats the per-course rules of validate_progress_work but leaves out generation, selection and
// checksum, which complete_legacy_work fills in only after this test has passed.
bool validate_legacy_progress(int32_t unlocked) {
    const int32_t u = unlocked;
    if (u < 1 || u > kCourseCount) return false;
    for (int32_t i = 0; i < kCourseCount; ++i) {
        const int32_t stars = progress_record_work_stars[i];
        const int32_t best = progress_record_work_best[i];
        if (stars < 0 || stars > kProgressMaxStars) return false;
        if (best < 0 || best > kProgressMaxBestTicks) return false;
        if ((stars == 0) != (best == 0)) return false;
    }
    if (expected_unlocked() != u) return false;
    return !(u > 1 && progress_record_work_stars[0] <= 0);
}

void complete_legacy_work(int32_t unlocked) {
    progress_record_work_unlocked = unlocked;
    progress_record_work_generation = 1;
    progress_record_work_selected = clamp_i32(unlocked - 1, 0, kCourseCount - 1);
    // Comes after the fields above because all three feed the checksum.
    progress_record_work_checksum = progress_checksum();
    progress_record_work_valid = validate_progress_work() ? 1 : 0;
}

bool migrate_legacy_progress() {
    reset_progress_work();
    // Without the older key this is -1, which validate_legacy_progress refuses, so a new player
    // imports nothing.
    const int32_t u = guest_pref_read_int(kAppId, kLegacyUnlockedKey, -1);
    for (int32_t i = 0; i < kCourseCount; ++i) {
        read_legacy_course_keys(i);
        progress_record_work_stars[i] = app_progress_stars[i];
        progress_record_work_best[i] = app_progress_best[i];
    }
    if (!validate_legacy_progress(u)) return false;
    complete_legacy_work(u);
    if (progress_record_work_valid == 0) return false;
    apply_progress_work();
    // The result is not used: even when storing fails, the import holds for the current run.
    save_progress();
    return true;
}
