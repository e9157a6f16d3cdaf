/*
 * Moves progress between the live `app_progress_*` globals and the one global work record, and
 * computes, checks and updates that record. A finished course travels from progress_to_work
 * through record_course_result to apply_progress_work; recording touches neither generation nor
 * checksum, so both must be set before the record can validate. expected_unlocked derives the
 * unlocked count from the stars alone and validation demands that it equals the stored count, so
 * the unlocking rules there and in record_course_result have to change together.
 */
#include "game/saving/progress.h"

#include "game/courses/course_table.h"
#include "guest_runtime/maths.h"
#include "guest_runtime/state_globals.h"

namespace {

// One step of the checksum: (r + term) mod P with the truncating remainder.
// The sums wrap instead of overflowing, so a record restored from a
// snapshot with out-of-range fields still gives a defined (wrong) checksum
// that validation then refuses.
int32_t checksum_step(int32_t r, int32_t term) {
    // For a record with every field in range no sum comes near the i32 limit, so the result stays
    // in 0 .. 10000018 and fits the payload's four base-100 digits.
    return wrap_add_i32(r, term) % kProgressChecksumModulus;
}

// A chapter with this many starred courses opens the next chapter.
constexpr int32_t kStarredToOpenNextChapter = 4;

// The unlocked count that opens the first course of the chapter after c.
constexpr int32_t unlocked_through_next_chapter(int32_t c) {
    // Courses count from 0, so opening course n takes a count of n + 1: for chapter 0 the next
    // chapter starts at course 5 and the result is 6.
    return chapter_first_course(c + 1) + 1;
}

// Courses of chapter c (5c .. 5c + 4) with stars in the work record.
int32_t starred_in_chapter(int32_t chapter) {
    int32_t tally = 0;
    const int32_t first = chapter_first_course(chapter);
    for (int32_t i = first; i < first + kCoursesPerChapter; ++i) {
        if (progress_record_work_stars[i] > 0) ++tally;
    }
    return tally;
}

}  // namespace

void reset_progress_work() {
    progress_record_work_version = kProgressVersion;
    progress_record_work_generation = 0;
    progress_record_work_unlocked = 1;
    progress_record_work_selected = 0;
    progress_record_work_checksum = 0;
    progress_record_work_valid = 0;
    for (int32_t i = 0; i < kCourseCount; ++i) {
        progress_record_work_stars[i] = 0;
        progress_record_work_best[i] = 0;
    }
}

void apply_progress_work() {
    app_progress_generation = progress_record_work_generation;
    app_progress_unlocked = progress_record_work_unlocked;
    for (int32_t i = 0; i < kCourseCount; ++i) {
        app_progress_stars[i] = progress_record_work_stars[i];
        app_progress_best[i] = progress_record_work_best[i];
    }
    // The upper bound is the unlocked count just applied above, so this assignment has to stay
    // after it.
    app_progress_selected =
        clamp_i32(progress_record_work_selected, 0, wrap_sub_i32(app_progress_unlocked, 1));
}

void reset_progress() {
    reset_progress_work();
    apply_progress_work();
}

void progress_to_work() {
    reset_progress_work();
    progress_record_work_generation = app_progress_generation;
    progress_record_work_unlocked = app_progress_unlocked;
    progress_record_work_selected = app_progress_selected;
    for (int32_t i = 0; i < kCourseCount; ++i) {
        progress_record_work_stars[i] = app_progress_stars[i];
        progress_record_work_best[i] = app_progress_best[i];
    }
}

int32_t progress_checksum() {
    // Version 1 gives 3 + 911 = 914; a freshly reset record adds 0 for its generation and 7 for
    // its unlocked count, and ends at 921.
    int32_t r = checksum_step(wrap_mul_i32(progress_record_work_version, 3), 911);
    r = checksum_step(r, wrap_mul_i32(progress_record_work_generation, 5));
    r = checksum_step(r, wrap_add_i32(wrap_mul_i32(progress_record_work_unlocked, 7),
                                      wrap_mul_i32(progress_record_work_selected, 11)));
    for (int32_t i = 0; i < kCourseCount; ++i) {
        // The weights run 13 .. 42 for stars and 43 .. 72 for times without overlap, so a nonzero
        // value moved to another course or field gives a different term.
        r = checksum_step(r, wrap_mul_i32(i + 13, progress_record_work_stars[i]));
        r = checksum_step(r, wrap_mul_i32(i + 43, progress_record_work_best[i]));
    }
    return r;
}

int32_t expected_unlocked() {
    int32_t count = 1;
    int32_t chapter = -1;
    int32_t tally = 0;
    for (int32_t i = 0; i < kCourseCount; ++i) {
        if (progress_record_work_stars[i] <= 0) continue;
        // Courses are walked in ascending order, so count holds only what the earlier stars
        // opened.
        if (i >= count) return -1;
        const int32_t c = course_chapter(i);
        if (c != chapter) {
            tally = 0;
            chapter = c;
        }
        if (i + 1 < kCourseCount && i + 2 > count) count = i + 2;
        ++tally;
        // Stars on courses 0 to 3 give 5 by the step above and 6 here, so course 5 is open while
        // course 4 is still unstarred.
        if (tally >= kStarredToOpenNextChapter && c < kChapterCount - 1 && unlocked_through_next_chapter(c) > count) {
            count = unlocked_through_next_chapter(c);
        }
    }
    return count;
}

bool validate_progress_work() {
    const int32_t unlocked = progress_record_work_unlocked;
    if (progress_record_work_version != kProgressVersion) return false;
    if (progress_record_work_generation < 1 || progress_record_work_generation > kProgressMaxGeneration) {
        return false;
    }
    if (unlocked < 1 || unlocked > kCourseCount) return false;
    if (progress_record_work_selected < 0 || progress_record_work_selected >= unlocked) return false;
    for (int32_t i = 0; i < kCourseCount; ++i) {
        const int32_t stars = progress_record_work_stars[i];
        const int32_t best = progress_record_work_best[i];
        if (stars < 0 || stars > kProgressMaxStars) return false;
        if (best < 0 || best > kProgressMaxBestTicks) return false;
        // A finished course has both a star and a time of at least 1 tick, an unfinished one has
        // neither.
        if ((stars == 0) != (best == 0)) return false;
        if (stars > 0 && i >= unlocked) return false;
    }
    if (unlocked > 1 && progress_record_work_stars[0] <= 0) return false;
    // The -1 of an impossible star pattern fails here too, because unlocked is at least 1 by now.
    if (expected_unlocked() != unlocked) return false;
    return progress_record_work_checksum == progress_checksum();
}

void record_course_result(int32_t course, int32_t stars, int32_t ticks) {
    const int32_t i = course;
    // Tested against the work record, so progress_to_work must have filled it first.
    if (i < 0 || i >= kCourseCount || i >= progress_record_work_unlocked) return;
    // The lower bound of 1 makes any finish count as starred and keeps stars and time set
    // together.
    const int32_t s = clamp_i32(stars, 1, kProgressMaxStars);
    const int32_t t = clamp_i32(ticks, 1, kProgressMaxBestTicks);
    progress_record_work_stars[i] = max_i32(progress_record_work_stars[i], s);
    // A stored 0 means no time yet, so the first finish is taken whatever its length.
    if (progress_record_work_best[i] <= 0 || t < progress_record_work_best[i]) {
        progress_record_work_best[i] = t;
    }
    if (i + 1 < kCourseCount && i + 2 > progress_record_work_unlocked) {
        progress_record_work_unlocked = i + 2;
    }
    const int32_t c = course_chapter(i);
    // Counted after the stars were stored, so this finish can itself be the fourth.
    if (starred_in_chapter(c) >= kStarredToOpenNextChapter && c < kChapterCount - 1 &&
        unlocked_through_next_chapter(c) > progress_record_work_unlocked) {
        progress_record_work_unlocked = unlocked_through_next_chapter(c);
    }
    // Finishing the last course, 29, asks for 30 and is held at 29.
    progress_record_work_selected = clamp_i32(i + 1, 0, progress_record_work_unlocked - 1);
}
