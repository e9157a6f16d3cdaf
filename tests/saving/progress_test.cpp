/*
 * Checks the progress rules on the global work record: its checksum, the number of courses its
 * stars open, the validation of its fields, the merging of a finished course and the copies to and
 * from the live app_progress_ globals. The tests write the progress_record_work_ globals directly,
 * call one of the functions and read the globals back, so each case starts by resetting or
 * rebuilding the record. The order matters where a valid record is wanted: stars and times first,
 * then the unlocked count derived from them, then the checksum over the finished fields.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <string>
#include <vector>

#include "game/saving/progress.h"
#include "guest_runtime/state_globals.h"

namespace {

// The record lives in globals shared by all tests of the process, so they are reset before each
// test; without that a test would see the stars its predecessor left.
class ProgressTest : public ::testing::Test {
protected:
    void SetUp() override { state_globals_reset(); }

    // A valid work record: generation 1, courses 0 .. starred - 1 with
    // 2 stars in 100 + i ticks, unlocked as the rules imply, checksummed.
    static void valid_work(int32_t starred) {
        // Stars go in first because expected_unlocked() reads them, and the checksum comes last
        // because any later change to a covered field makes it stale. The starred courses run from
        // 0 without a gap, so the count is never -1: valid_work(2) gives times 100 and 101 and
        // unlocked 3, valid_work(4) gives unlocked 6. The selection stays at the 0 of the reset.
        reset_progress_work();
        progress_record_work_generation = 1;
        for (int32_t i = 0; i < starred; ++i) {
            progress_record_work_stars[i] = 2;
            progress_record_work_best[i] = 100 + i;
        }
        progress_record_work_unlocked = expected_unlocked();
        progress_record_work_checksum = progress_checksum();
    }
};

// Pins the checksum to a known number, so a change of the formula shows up here even if writer and
// checker change together. Saved records carry this checksum, so another result for the same
// fields would make existing saves unreadable.
TEST_F(ProgressTest, ChecksumOfTheReferenceRecord) {
    reset_progress_work();
    progress_record_work_generation = 1;
    progress_record_work_unlocked = 2;
    progress_record_work_selected = 1;
    progress_record_work_stars[0] = 3;
    progress_record_work_best[0] = 1234;
    EXPECT_EQ(progress_checksum(), 54045);
    progress_record_work_checksum = 54045;
    EXPECT_TRUE(validate_progress_work());

    // The largest in-range record stays below the modulus at every step.
    reset_progress_work();
    // Every field takes its highest accepted value: 30 courses open, the last one selected, and
    // full stars and the longest time in each. With all 30 starred the stars do imply 30, so the
    // record also passes validation.
    progress_record_work_generation = kProgressMaxGeneration;
    progress_record_work_unlocked = 30;
    progress_record_work_selected = 29;
    for (int32_t i = 0; i < 30; ++i) {
        progress_record_work_stars[i] = 3;
        progress_record_work_best[i] = kProgressMaxBestTicks;
    }
    const int32_t c = progress_checksum();
    // A signed overflow on the way could show as a negative result, hence the lower bound as well
    // as the modulus.
    EXPECT_GE(c, 0);
    EXPECT_LT(c, kProgressChecksumModulus);
    progress_record_work_checksum = c;
    EXPECT_TRUE(validate_progress_work());

    // Fields far out of range (a restored snapshot can hold anything) wrap
    // instead of overflowing, and the record is refused.
    progress_record_work_generation = INT32_MAX;
    progress_record_work_best[3] = INT32_MIN;
    progress_record_work_unlocked = INT32_MAX;
    progress_record_work_selected = INT32_MIN;
    // The checksum is taken over the bad values, so it matches and the refusal has to come from
    // the range checks.
    progress_record_work_checksum = progress_checksum();
    EXPECT_FALSE(validate_progress_work());
}

// Covers the count that the stars alone imply, including -1 for stars on a course that could not
// have been open yet.
TEST_F(ProgressTest, ExpectedUnlockedFollowsCoursesAndChapters) {
    struct Case {
        const char* what;
        std::vector<int32_t> starred;
        int32_t expected;
    };
    // Courses come in chapters of five. A starred course i opens i + 1, a count of i + 2, and four
    // starred in a chapter open the first course of the next: 0 to 3 give 5 by the first rule and
    // 6 by the second. The tally is per chapter: 0 to 6 hold seven stars but only two in chapter
    // 1, so the count is 6 + 2 = 8, not 11. Course 2 after course 0 alone is -1, as only courses 0
    // and 1 were open.
    const std::vector<Case> cases = {
        {"nothing starred", {}, 1},
        {"course 0", {0}, 2},
        {"courses 0 and 1", {0, 1}, 3},
        {"four of chapter 0 open course 5", {0, 1, 2, 3}, 6},
        {"the fifth of chapter 0 adds nothing", {0, 1, 2, 3, 4}, 6},
        {"chapter 1 tally restarts", {0, 1, 2, 3, 5, 6, 7, 8}, 11},
        {"tally over two chapters does not count", {0, 1, 2, 3, 4, 5, 6}, 8},
        {"chapter 5's tally opens nothing", {0, 1, 2, 3, 5, 6, 7, 8, 10, 11, 12, 13, 15, 16, 17, 18, 20, 21, 22,
                                             23, 25, 26, 27, 28}, 30},
        {"course 29 opens nothing beyond 30", {0, 1, 2, 3, 5, 6, 7, 8, 10, 11, 12, 13, 15, 16, 17, 18, 20, 21, 22,
                                               23, 25, 26, 27, 28, 29}, 30},
        {"course 1 without course 0", {1}, -1},
        {"course 2 after course 0 only", {0, 2}, -1},
        {"course 5 after four of chapter 0", {0, 1, 2, 3, 5}, 7},
    };
    // The reset keeps stars from adding up across cases. Best times stay 0, so these are not valid
    // records, but expected_unlocked() needs only the stars.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        reset_progress_work();
        for (int32_t i : c.starred) progress_record_work_stars[i] = 1;
        EXPECT_EQ(expected_unlocked(), c.expected);
    }
}

// Starts from a valid record, breaks it in one way per case and expects a refusal each time.
TEST_F(ProgressTest, ValidationRefusesEveryBrokenRule) {
    struct Case {
        const char* what;
        // A plain function pointer, so the lambdas cannot capture; they work on the global record
        // only.
        void (*mutate)();
        bool keep_checksum;  // false: the checksum is recomputed after the change
    };
    const std::vector<Case> cases = {
        {"version 2", [] { progress_record_work_version = 2; }, false},
        {"generation 0", [] { progress_record_work_generation = 0; }, false},
        {"generation above the cap", [] { progress_record_work_generation = kProgressMaxGeneration + 1; }, false},
        {"unlocked 0", [] { progress_record_work_unlocked = 0; }, false},
        {"unlocked 31", [] { progress_record_work_unlocked = 31; }, false},
        {"selected at unlocked", [] { progress_record_work_selected = progress_record_work_unlocked; }, false},
        {"selected negative", [] { progress_record_work_selected = -1; }, false},
        {"four stars", [] { progress_record_work_stars[1] = 4; }, false},
        {"negative stars", [] { progress_record_work_stars[1] = -1; }, false},
        {"best above the cap", [] { progress_record_work_best[1] = kProgressMaxBestTicks + 1; }, false},
        {"stars without best", [] { progress_record_work_best[1] = 0; }, false},
        {"best without stars", [] { progress_record_work_best[20] = 50; }, false},
        {"stars at the unlocked count", [] {
             // Course 2 is the third course, so with unlocked at 2 it has a result although only
             // courses 0 and 1 are open.
             progress_record_work_stars[2] = 1;
             progress_record_work_best[2] = 9;
             progress_record_work_unlocked = 2;
         }, false},
        {"unlocked above what the stars imply", [] { progress_record_work_unlocked = 4; }, false},
        {"unlocked > 1 without course 0", [] {
             // Course 1 keeps its stars and unlocked stays 3, so the record claims progress past a
             // course that was never finished.
             progress_record_work_stars[0] = 0;
             progress_record_work_best[0] = 0;
         }, false},
        {"checksum off by one", [] { progress_record_work_checksum += 1; }, true},
    };
    // If the starting record were itself invalid, every case below would pass without testing its
    // rule, so this is asserted first.
    valid_work(2);
    ASSERT_EQ(progress_record_work_unlocked, 3);
    ASSERT_TRUE(validate_progress_work());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        valid_work(2);
        c.mutate();
        // With a fresh checksum the broken rule is the only reason left to refuse. The last case
        // keeps the old handling, since recomputing would repair the very field it spoils.
        if (!c.keep_checksum) progress_record_work_checksum = progress_checksum();
        EXPECT_FALSE(validate_progress_work());
    }
}

// Runs one or more finishes through record_course_result() and checks the merged result, the
// unlocked count and the next selection.
TEST_F(ProgressTest, RecordCourseResultMergesAndUnlocks) {
    struct Step {
        int32_t course, stars, ticks;
    };
    struct Case {
        const char* what;
        // Set directly, without the stars that would imply it. The case starting at 6 shows that a
        // finish does not lower the count to what the stars alone give.
        int32_t unlocked_before;
        std::vector<Step> steps;
        // Must be a real index even when the step's course is not: the step for -1 looks at course
        // 0 and the one for 30 at course 29.
        int32_t course;  // the course whose stars and best are checked
        int32_t stars, best, unlocked, selected;
    };
    // Stars and time merge separately: 3 stars in 900 ticks, then 1 star in 400, leave 3 stars and
    // 400. The selection moves to the course after the finished one, not to the newest open one:
    // finishing course 3 opens course 5 but selects 4. After course 29 there is no next course, so
    // it stays at 29.
    const std::vector<Case> cases = {
        {"first finish", 1, {{0, 2, 500}}, 0, 2, 500, 2, 1},
        {"a slower finish keeps the faster time", 1, {{0, 1, 500}, {0, 3, 900}}, 0, 3, 500, 2, 1},
        {"fewer stars keep the earlier stars", 1, {{0, 3, 900}, {0, 1, 400}}, 0, 3, 400, 2, 1},
        {"stars below 1 count as 1", 1, {{0, 0, 10}}, 0, 1, 10, 2, 1},
        {"stars above 3 count as 3", 1, {{0, 9, 10}}, 0, 3, 10, 2, 1},
        {"ticks clamped to 1", 1, {{0, 2, -5}}, 0, 2, 1, 2, 1},
        {"ticks clamped to the cap", 1, {{0, 2, INT32_MAX}}, 0, 2, kProgressMaxBestTicks, 2, 1},
        {"a locked course is ignored", 1, {{1, 3, 10}}, 1, 0, 0, 1, 0},
        {"a negative course is ignored", 1, {{-1, 3, 10}}, 0, 0, 0, 1, 0},
        {"course 30 is ignored", 30, {{30, 3, 10}}, 29, 0, 0, 30, 0},
        {"four of chapter 0 open course 5", 1, {{0, 1, 9}, {1, 1, 9}, {2, 1, 9}, {3, 1, 9}}, 3, 1, 9, 6, 4},
        {"an earlier course selects the next one", 6, {{1, 1, 9}}, 1, 1, 9, 6, 2},
        {"finishing course 29", 30, {{29, 2, 77}}, 29, 2, 77, 30, 29},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        reset_progress_work();
        progress_record_work_unlocked = c.unlocked_before;
        for (const Step& s : c.steps) record_course_result(s.course, s.stars, s.ticks);
        EXPECT_EQ(progress_record_work_stars[c.course], c.stars);
        EXPECT_EQ(progress_record_work_best[c.course], c.best);
        EXPECT_EQ(progress_record_work_unlocked, c.unlocked);
        EXPECT_EQ(progress_record_work_selected, c.selected);
    }
}

TEST_F(ProgressTest, WorkRecordAndProgressCopyBothWays) {
    // Selection and generation change after the checksum was computed, and it is not renewed;
    // apply_progress_work() copies the fields all the same, so a caller that needs a valid record
    // must check it first.
    valid_work(4);
    progress_record_work_selected = 5;
    progress_record_work_generation = 8;
    apply_progress_work();
    EXPECT_EQ(app_progress_generation, 8);
    EXPECT_EQ(app_progress_unlocked, 6);
    EXPECT_EQ(app_progress_selected, 5);
    EXPECT_EQ(app_progress_stars[3], 2);
    EXPECT_EQ(app_progress_best[3], 103);

    // The selection is clamped into the unlocked courses on the way out.
    progress_record_work_selected = 12;
    // With 6 courses unlocked the range is 0 to 5, so 12 becomes 5 and, below, -3 becomes 0.
    apply_progress_work();
    EXPECT_EQ(app_progress_selected, 5);
    progress_record_work_selected = -3;
    apply_progress_work();
    EXPECT_EQ(app_progress_selected, 0);

    // Back into a fresh work record: checksum and validity are cleared.
    app_progress_selected = 4;
    // Set to 1 beforehand so that the 0 expected below has to come from progress_to_work(). A
    // caller must compute the checksum and validity again before saving.
    progress_record_work_valid = 1;
    progress_to_work();
    EXPECT_EQ(progress_record_work_version, 1);
    EXPECT_EQ(progress_record_work_generation, 8);
    EXPECT_EQ(progress_record_work_unlocked, 6);
    EXPECT_EQ(progress_record_work_selected, 4);
    EXPECT_EQ(progress_record_work_checksum, 0);
    EXPECT_EQ(progress_record_work_valid, 0);
    EXPECT_EQ(progress_record_work_best[2], 102);

    // A fresh start is generation 0 with course 0 open and selected, which no saved record can be,
    // as validation refuses generation 0.
    reset_progress();
    EXPECT_EQ(app_progress_generation, 0);
    EXPECT_EQ(app_progress_unlocked, 1);
    EXPECT_EQ(app_progress_selected, 0);
    EXPECT_EQ(app_progress_stars[0], 0);
    EXPECT_EQ(app_progress_best[3], 0);
}

}  // namespace
