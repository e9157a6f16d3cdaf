// The player's progress: best stars and time per course, the unlocked count
// and the selected course.
//
// `app.progress` is what the rest of the game reads. Every change is made on
// the work record `progress_record_work` (validated, checksummed, encoded)
// and then applied to `app.progress`, so a change that fails validation can
// never reach the saved slots. Saving and loading are save_slots.h's.
#pragma once

#include <cstdint>

#include "game/world/world_model.h"

constexpr int32_t kProgressVersion = 1;
constexpr int32_t kProgressMaxGeneration = 99999999;
constexpr int32_t kProgressMaxBestTicks = 999999;
constexpr int32_t kProgressMaxStars = 3;
constexpr int32_t kProgressChecksumModulus = 10000019;

// One entry per course in the shown record and in the work record.
static_assert(kv_capacity::app_progress_stars == kCourseCount && kv_capacity::app_progress_best == kCourseCount);
static_assert(kv_capacity::progress_record_work_stars == kCourseCount &&
              kv_capacity::progress_record_work_best == kCourseCount);

// Work record: version 1, generation 0, unlocked 1, selected 0, checksum 0,
// valid 0, no stars, no best times.
void reset_progress_work();
// Work record -> `app.progress`; selected clamped to 0 .. unlocked - 1.
void apply_progress_work();
// reset_progress_work, then apply_progress_work.
void reset_progress();
// `app.progress` -> work record (version 1, checksum 0, valid 0).
void progress_to_work();

// Checksum of the work record (wrapping i32, truncating remainder).
int32_t progress_checksum();
// The unlocked count that the work record's stars imply, or -1 when a
// starred course lies at or beyond the count open at that point.
int32_t expected_unlocked();
// Every rule a stored or computed work record must pass, the checksum last.
bool validate_progress_work();
// Merges a finished course into the work record: best stars and time,
// the next course and chapter unlocked, the next course selected. Ignored
// for a course that is not open.
void record_course_result(int32_t course, int32_t stars, int32_t ticks);
