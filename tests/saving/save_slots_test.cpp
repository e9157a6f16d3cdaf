/*
 * Exercises saved progress from the encoded bytes up to real files in a temporary preference
 * folder. A save encodes the work record into a payload, writes it to one of two slots and then
 * writes a commit marker naming its generation; a load takes the newest slot whose payload is
 * valid and whose marker agrees, and otherwise tries the older per-course keys. The fixture's
 * restart() drops all memory state but keeps the files, so what startup_load() then finds can only
 * have come from disk. The last test kills a child process at every write step to show that the
 * order of payload and marker never loses a committed save.
 */
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <tuple>
#include <vector>

#include "game/saving/progress.h"
#include "game/saving/save_slots.h"
#include "guest_runtime/state_globals.h"
#include "guest_runtime/text.h"
#include "host/guest_api/entry_table.h"
#include "host/prefs.h"
#include "host/registry.h"
#include "tests/host/temp_pref_folder.h"

namespace {

// The slots' own payload buffers, filled and read directly by the codec tests so that encoding and
// decoding can be checked without files.
constexpr NameKey kSlotA = name_key("progress_slot_a_payload");
constexpr NameKey kSlotB = name_key("progress_slot_b_payload");

// A progress record as plain values, for building payloads byte by byte
// independently of the game's encoder.
struct Record {
    // The defaults form a valid record: course 0 has 3 stars in 1234 ticks, which opens course 1,
    // and the initializers leave the other 29 entries of each array at 0.
    int32_t version = 1;
    int32_t generation = 1;
    int32_t unlocked = 2;
    int32_t selected = 1;
    int32_t stars[30] = {3};
    int32_t best[30] = {1234};
};

// Overwrites the global work record and leaves its checksum to the caller, so nothing a test still
// needs may be in there.
void load_work(const Record& r) {
    reset_progress_work();
    progress_record_work_version = r.version;
    progress_record_work_generation = r.generation;
    progress_record_work_unlocked = r.unlocked;
    progress_record_work_selected = r.selected;
    for (int32_t i = 0; i < 30; ++i) {
        progress_record_work_stars[i] = r.stars[i];
        progress_record_work_best[i] = r.best[i];
    }
}

// Writes v as n base-100 digits, highest first, each stored as 20 plus the digit. 1234 in three
// digits is 0, 12, 34 and becomes the bytes 20, 32, 54. The loop takes the lowest digit first,
// hence the insertion at the front. v must lie in 0 to 100^n - 1: a larger value would lose its
// upper digits.
void append_digits(std::string* out, int32_t v, int32_t n) {
    std::string digits;
    for (int32_t k = 0; k < n; ++k) {
        digits.insert(digits.begin(), static_cast<char>(20 + v % 100));
        v /= 100;
    }
    *out += digits;
}

// The payload of r with its correct checksum.
std::string payload_of(const Record& r) {
    // Goes through the global work record, because progress_checksum() reads it there. The
    // checksum is right even for a record that breaks the rules, so a test can have such a payload
    // refused for the broken rule alone.
    load_work(r);
    const int32_t checksum = progress_checksum();
    std::string p = "QZ";
    append_digits(&p, r.version, 1);
    append_digits(&p, r.generation, 4);
    append_digits(&p, r.unlocked, 1);
    append_digits(&p, r.selected, 1);
    for (int32_t i = 0; i < 30; ++i) {
        append_digits(&p, r.stars[i], 1);
        append_digits(&p, r.best[i], 3);
    }
    append_digits(&p, checksum, 4);
    return p;
}

// A valid record of generation g whose course 0 time tells the slot it
// was written to apart (the same generation can sit in both slots).
Record record_of(int32_t generation, int32_t tag) {
    // Generation 4 gives a time of 1041 with tag 1 and 1042 with tag 2. Unlocked 2 and selected 1
    // from the defaults still fit, since one star on course 0 is enough to open course 1.
    Record r;
    r.generation = generation;
    r.stars[0] = 1;
    r.best[0] = 1000 + 10 * generation + tag;
    return r;
}

// Gives each test the game's start-up and finish-course sequences over a temporary folder.
class SaveSlotsTest : public ::testing::Test {
protected:
    // The files in here outlast restart(), as they would outlast the process.
    TempPrefFolder prefs;

    void SetUp() override { restart(); }
    void TearDown() override {
        // The hook is global to the process, so one left in place would fire during the writes of
        // later tests.
        pref_set_write_step_hook(nullptr);
        registry_reset();
    }

    // A new process as far as the game can tell: every global back to its
    // initial value and bound again.
    static void restart() {
        // Binding comes last, on registry and globals that are already clean; any state kept here
        // would let a load appear to work without its file.
        registry_reset();
        state_globals_reset();
        guest_entry_table().bind();
    }

    // What the game's main entry does with saved progress.
    static void startup_load() {
        // Every attempt starts from fresh values, and a failed one is followed by a reset, because
        // it may have filled in some fields before giving up. The older keys are tried only when
        // neither slot loads.
        reset_progress();
        if (!load_progress()) {
            reset_progress();
            if (!migrate_legacy_progress()) reset_progress();
        }
    }

    // What finishing a course does: merge, advance, save, apply.
    static bool finish_course(int32_t course, int32_t stars, int32_t ticks) {
        // The checksum has to follow the merge and the new generation, as it covers both, and
        // validation has to follow the checksum. At the highest generation nothing is saved, since
        // one more would be out of range. The result is applied in every case, so a failed save
        // costs the player nothing until the game ends.
        progress_to_work();
        record_course_result(course, stars, ticks);
        bool saved = false;
        if (progress_record_work_generation < kProgressMaxGeneration) {
            progress_record_work_generation += 1;
            progress_record_work_checksum = progress_checksum();
            progress_record_work_valid = validate_progress_work() ? 1 : 0;
            saved = save_progress();
        }
        apply_progress_work();
        return saved;
    }

    static void set_buffer(NameKey buffer, const std::string& bytes) {
        // Bytes past the new length are not cleared here, so it is the length set at the end that
        // makes a shorter or empty payload short.
        for (size_t i = 0; i < bytes.size(); ++i) {
            registry_set_int_at(buffer, 0, static_cast<int32_t>(i), static_cast<uint8_t>(bytes[i]));
        }
        text_set_length(buffer, static_cast<int32_t>(bytes.size()));
    }
    static std::string buffer_bytes(NameKey buffer) {
        std::string s;
        for (int32_t i = 0; i < text_length(buffer); ++i) s.push_back(static_cast<char>(text_byte_at(buffer, i)));
        return s;
    }
};

// Compares three sources of the same payload, the bytes written out here, payload_of() and the
// game's encoder, and then decodes it back.
TEST_F(SaveSlotsTest, ReferenceRecordEncodesToItsPayload) {
    const Record r;  // generation 1, unlocked 2, selected 1, course 0: 3 stars in 1234 ticks
    // The layout is 2 magic bytes, 1 for the version, 4 for the generation, 1 each for unlocked
    // and selected, 4 per course (1 for stars, 3 for the time) and 4 for the checksum: 2 + 7 + 30
    // * 4 + 4 = 133.
    std::string expected = "QZ";
    expected += std::string{21, 20, 20, 20, 21, 22, 21};
    expected += std::string{23, 20, 32, 54};
    // A course without a result still takes its four bytes, each a zero digit, so the payload has
    // the same length for every record.
    for (int i = 1; i < 30; ++i) expected += std::string{20, 20, 20, 20};
    expected += std::string{20, 25, 60, 65};  // checksum 54045
    ASSERT_EQ(expected.size(), 133u);
    EXPECT_EQ(payload_of(r), expected);

    load_work(r);
    progress_record_work_checksum = progress_checksum();
    EXPECT_EQ(progress_record_work_checksum, 54045);
    ASSERT_TRUE(encode_progress_payload(kSlotA));
    EXPECT_EQ(buffer_bytes(kSlotA), expected);

    // And back.
    reset_progress_work();
    ASSERT_TRUE(decode_progress_payload(kSlotA));
    EXPECT_EQ(progress_record_work_valid, 1);
    EXPECT_EQ(progress_record_work_generation, 1);
    EXPECT_EQ(progress_record_work_unlocked, 2);
    EXPECT_EQ(progress_record_work_selected, 1);
    EXPECT_EQ(progress_record_work_stars[0], 3);
    EXPECT_EQ(progress_record_work_best[0], 1234);
    EXPECT_EQ(progress_record_work_checksum, 54045);

    // An invalid work record is not encoded.
    progress_record_work_selected = 2;
    // Selected 2 is past the two open courses 0 and 1, so the encoder has to refuse.
    EXPECT_FALSE(encode_progress_payload(kSlotB));
}

// Feeds the decoder payloads that are each wrong in one respect and ends with the good one, which
// shows that the refusals come from the changes.
TEST_F(SaveSlotsTest, MalformedPayloadsAreRefused) {
    const Record base;
    const std::string good = payload_of(base);
    auto with_byte = [&](size_t at, int value) {
        std::string p = good;
        p[at] = static_cast<char>(value);
        return p;
    };
    struct Case {
        const char* what;
        std::string payload;
    };
    Record stars_without_best = base;
    // This record and the two after it get a matching checksum from payload_of(), so the decoder
    // has to apply the record rules and cannot rely on the checksum to catch them.
    stars_without_best.stars[1] = 2;  // course 1 is open, but has no time
    Record unlocked_off = base;
    unlocked_off.unlocked = 3;  // the stars open only course 1
    unlocked_off.selected = 2;
    Record version_2 = base;
    version_2.version = 2;
    // Offset 2 is the version, 20 the last time digit of course 2 (its four bytes start at 9 + 4 *
    // 2 = 17) and 132 the last checksum digit. Bytes 19 and 120 lie just outside the digit range
    // 20 to 119 on either side.
    const std::vector<Case> cases = {
        {"checksum byte changed", with_byte(132, good[132] + 1)},
        {"132 bytes", good.substr(0, 132)},
        {"134 bytes", good + std::string(1, 20)},
        {"empty", ""},
        {"other magic", "QY" + good.substr(2)},
        {"lower-case magic", "qz" + good.substr(2)},
        {"version 2", payload_of(version_2)},
        {"stars without best", payload_of(stars_without_best)},
        {"unlocked inconsistent with the stars", payload_of(unlocked_off)},
        {"byte 19 in a field", with_byte(20, 19)},
        {"byte 120 in a field", with_byte(20, 120)},
        {"byte 120 in the version", with_byte(2, 120)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        set_buffer(kSlotA, c.payload);
        EXPECT_FALSE(decode_progress_payload(kSlotA));
        EXPECT_EQ(progress_record_work_valid, 0);
    }
    set_buffer(kSlotA, good);
    EXPECT_TRUE(decode_progress_payload(kSlotA));

    // Digit decoding itself: -1 for any byte outside 20..119.
    set_buffer(kSlotB, std::string{20, 119, 21, 19, 120});
    // The digits are 0 and 99, so 0 * 100 + 99; from offset 1 they are 99 and 1, so 99 * 100 + 1 =
    // 9901. One bad byte spoils the whole number.
    EXPECT_EQ(decode_digits(kSlotB, 0, 2), 99);
    EXPECT_EQ(decode_digits(kSlotB, 1, 2), 9901);
    EXPECT_EQ(decode_digits(kSlotB, 2, 2), -1);
    EXPECT_EQ(decode_digits(kSlotB, 4, 1), -1);
}

// Puts every pairing of good and damaged slots on disk and checks which one start-up takes.
TEST_F(SaveSlotsTest, TheNewestCommittedSlotIsWhatLoads) {
    // What is done to a slot's files: none at all, both correct, payload cut short, marker left
    // out, marker for another generation, one checksum digit raised, or one byte too many.
    enum Kind { kNone, kValid, kTorn, kNoMarker, kOtherMarker, kBadChecksum, kLong };
    struct Slot {
        Kind kind;
        int32_t generation;
    };
    struct Case {
        const char* what;
        Slot a, b;
        bool legacy;             // older per-course keys present too
        int32_t generation;      // expected after start-up; 0: the fresh record
        char from;               // 'A', 'B', 'L' (imported) or '-' (fresh)
    };
    // A damaged slot is passed over even when its generation is higher, so a torn 5 in A loses to
    // a sound 4 in B. Between equal generations A wins. The import counts as generation 1,
    // whatever the damaged slots held.
    const std::vector<Case> cases = {
        {"only A", {kValid, 1}, {kNone, 0}, false, 1, 'A'},
        {"only B", {kNone, 0}, {kValid, 2}, false, 2, 'B'},
        {"B newer", {kValid, 3}, {kValid, 4}, false, 4, 'B'},
        {"A newer", {kValid, 5}, {kValid, 4}, false, 5, 'A'},
        {"equal generations: A", {kValid, 4}, {kValid, 4}, false, 4, 'A'},
        {"B torn", {kValid, 3}, {kTorn, 4}, false, 3, 'A'},
        {"A torn", {kTorn, 5}, {kValid, 4}, false, 4, 'B'},
        {"B without marker", {kValid, 3}, {kNoMarker, 4}, false, 3, 'A'},
        {"B's marker names another generation", {kValid, 3}, {kOtherMarker, 4}, false, 3, 'A'},
        {"A's marker names another generation", {kOtherMarker, 5}, {kValid, 4}, false, 4, 'B'},
        {"A fails its checksum", {kBadChecksum, 5}, {kValid, 4}, false, 4, 'B'},
        {"A too long", {kLong, 5}, {kValid, 4}, false, 4, 'B'},
        {"a committed slot beats the older keys", {kValid, 3}, {kNone, 0}, true, 3, 'A'},
        {"both bad: the import", {kTorn, 3}, {kOtherMarker, 4}, true, 1, 'L'},
        {"both bad, no older keys: fresh", {kTorn, 3}, {kNoMarker, 4}, false, 0, '-'},
        {"nothing at all: fresh", {kNone, 0}, {kNone, 0}, false, 0, '-'},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(prefs.folder());
        // The tags 1 and 2 go into the course 0 time, which is how the checks below tell which
        // slot was loaded.
        for (const auto& [slot, name, tag] : {std::tuple(c.a, "progress-a", 1), std::tuple(c.b, "progress-b", 2)}) {
            if (slot.kind == kNone) continue;
            std::string payload = payload_of(record_of(slot.generation, tag));
            // 70 of 133 bytes stand for a write that stopped midway. Byte 131 is the third
            // checksum digit, so raising it leaves the length and all other fields intact.
            if (slot.kind == kTorn) payload.resize(70);
            if (slot.kind == kBadChecksum) payload[131] = static_cast<char>(payload[131] + 1);
            if (slot.kind == kLong) payload += std::string(1, 20);
            prefs.write(std::string(name) + ".ascii", payload);
            if (slot.kind == kNoMarker) continue;
            // Two less than the payload's generation is what a slot's previous marker would say,
            // because saves alternate: generation 4 in B follows generation 2 in B.
            const int32_t marker = slot.kind == kOtherMarker ? slot.generation - 2 : slot.generation;
            prefs.write(std::string(name) + "-commit.i32", std::to_string(marker) + "\n");
        }
        if (c.legacy) {
            prefs.write("unlocked.i32", "2\n");
            prefs.write("stars-00.i32", "2\n");
            prefs.write("best-00.i32", "777\n");
        }
        // Also clears the work record, which payload_of() filled while the files were being built.
        restart();
        startup_load();
        EXPECT_EQ(app_progress_generation, c.generation);
        // Stays 0 for a fresh start; otherwise it repeats the formula of record_of(), so
        // generation 4 from B must show 1042.
        int32_t expected_best = 0;
        if (c.from == 'A') expected_best = 1000 + 10 * c.generation + 1;
        if (c.from == 'B') expected_best = 1000 + 10 * c.generation + 2;
        if (c.from == 'L') expected_best = 777;
        EXPECT_EQ(app_progress_best[0], expected_best);
        EXPECT_EQ(app_progress_unlocked, c.from == '-' ? 1 : 2);
        // The summary of slot A speaks for A alone: it is 1 for a sound A even when the newer B is
        // loaded.
        EXPECT_EQ(progress_slot_a_summary_valid, c.a.kind == kValid ? 1 : 0);
    }
}

// Saves four times with a restart after each, so the choice of the next slot has to follow from
// what was loaded and not from memory of the last save.
TEST_F(SaveSlotsTest, SavesAlternateSlotsAndEachLoadsBack) {
    struct Step {
        int32_t course, stars, ticks;
        const char* slot;  // the file the save writes
    };
    // Generations 1 and 3 go to A, 2 and 4 to B, so the slot being overwritten is always the older
    // one. Step three repeats course 0 with more stars but a slower time.
    const std::vector<Step> steps = {
        {0, 2, 900, "progress-a"}, {1, 3, 800, "progress-b"}, {0, 3, 950, "progress-a"}, {2, 1, 700, "progress-b"}};
    startup_load();
    int32_t generation = 0;
    for (const Step& s : steps) {
        SCOPED_TRACE(s.slot);
        ASSERT_TRUE(finish_course(s.course, s.stars, s.ticks));
        ++generation;
        EXPECT_EQ(app_progress_generation, generation);
        EXPECT_EQ(prefs.read(std::string(s.slot) + "-commit.i32"), std::to_string(generation) + "\n");
        EXPECT_EQ(prefs.read(std::string(s.slot) + ".ascii").size(), 133u);
        EXPECT_FALSE(prefs.has_temp_file());

        // A restart finds exactly what is in memory.
        const std::vector<int32_t> stars(app_progress_stars, app_progress_stars + 30);
        // Copied out before the restart, which resets the globals they come from.
        const std::vector<int32_t> best(app_progress_best, app_progress_best + 30);
        const int32_t unlocked = app_progress_unlocked;
        const int32_t selected = app_progress_selected;
        restart();
        startup_load();
        EXPECT_EQ(app_progress_generation, generation);
        EXPECT_EQ(std::vector<int32_t>(app_progress_stars, app_progress_stars + 30), stars);
        EXPECT_EQ(std::vector<int32_t>(app_progress_best, app_progress_best + 30), best);
        EXPECT_EQ(app_progress_unlocked, unlocked);
        EXPECT_EQ(app_progress_selected, selected);
    }
    EXPECT_EQ(app_progress_best[0], 900);  // the slower finish kept the faster time
    EXPECT_EQ(app_progress_stars[0], 3);
    EXPECT_EQ(app_progress_unlocked, 4);
}

// Covers a save refused before it writes and one that fails while storing its payload; in both the
// last committed generation must survive.
TEST_F(SaveSlotsTest, FailedSavesCommitNothing) {
    startup_load();
    ASSERT_TRUE(finish_course(0, 2, 900));  // generation 1 in slot A

    // An invalid work record writes nothing at all.
    const std::vector<std::string> before = prefs.entries();
    // The copy leaves the checksum and validity at 0, and selection 7 is beyond the two open
    // courses, so there is no valid record to write.
    progress_to_work();
    progress_record_work_generation = 2;
    progress_record_work_selected = 7;
    EXPECT_FALSE(save_progress());
    EXPECT_EQ(prefs.entries(), before);

    // A payload that cannot be stored gets no commit marker, and the next
    // start still finds generation 1.
    std::filesystem::create_directories(prefs.file("progress-b.ascii") + "/blocked");
    // A directory with something in it now holds the name of slot B's payload, and a regular file
    // cannot replace it. The save has to stop there: a marker for generation 2 would vouch for a
    // payload that was never stored.
    EXPECT_FALSE(finish_course(1, 2, 800));
    EXPECT_EQ(app_progress_generation, 2);  // the change lives on in memory
    EXPECT_FALSE(prefs.exists("progress-b-commit.i32"));
    EXPECT_FALSE(prefs.has_temp_file());
    restart();
    startup_load();
    EXPECT_EQ(app_progress_generation, 1);
    EXPECT_EQ(app_progress_best[0], 900);
}

// Checks that a set of older keys is imported as a whole or not at all, and that an import is
// saved like any other progress.
TEST_F(SaveSlotsTest, OlderKeysAreImportedOnceWhenConsistent) {
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, std::string>> keys;
        bool imported;
    };
    // The unlocked key must equal what the stars imply: course 0 alone gives 2, so 3 is refused.
    // In the accepted cases it has to be listed first, because the checks below read the expected
    // count from keys[0].
    const std::vector<Case> cases = {
        {"two courses", {{"unlocked", "3"}, {"stars-00", "2"}, {"best-00", "300"}, {"stars-01", "1"}, {"best-01", "400"}},
         true},
        {"unlocked 3 with only course 0 starred", {{"unlocked", "3"}, {"stars-00", "2"}, {"best-00", "300"}}, false},
        {"no unlocked key", {{"stars-00", "2"}, {"best-00", "300"}}, false},
        {"best without stars", {{"unlocked", "2"}, {"stars-00", "2"}, {"best-00", "300"}, {"best-01", "5"}}, false},
        {"four stars", {{"unlocked", "2"}, {"stars-00", "4"}, {"best-00", "300"}}, false},
        {"best above the cap", {{"unlocked", "2"}, {"stars-00", "1"}, {"best-00", "1000000"}}, false},
        {"unlocked 31", {{"unlocked", "31"}}, false},
        {"unlocked 1, nothing starred", {{"unlocked", "1"}}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(prefs.folder());
        for (const auto& [key, value] : c.keys) prefs.write(key + ".i32", value + "\n");
        restart();
        startup_load();
        if (!c.imported) {
            EXPECT_EQ(app_progress_generation, 0);
            EXPECT_EQ(app_progress_unlocked, 1);
            // The values read for the import are undone.
            EXPECT_EQ(app_progress_stars[0], 0);
            EXPECT_EQ(app_progress_best[0], 0);
            EXPECT_FALSE(prefs.exists("progress-a.ascii"));
            continue;
        }
        const int32_t unlocked = std::stoi(c.keys[0].second);
        EXPECT_EQ(app_progress_generation, 1);
        EXPECT_EQ(app_progress_unlocked, unlocked);
        // The import selects the newest open course, so unlocked 3 selects course 2.
        EXPECT_EQ(app_progress_selected, unlocked - 1);
        // Saved into slot A, which the next start loads instead.
        EXPECT_EQ(prefs.read("progress-a-commit.i32"), "1\n");
        const std::vector<int32_t> best(app_progress_best, app_progress_best + 30);
        // Without this key an import is refused, so the second start can only succeed by loading
        // slot A.
        std::filesystem::remove(prefs.file("unlocked.i32"));
        restart();
        startup_load();
        EXPECT_EQ(progress_slot_a_summary_valid, 1);
        EXPECT_EQ(app_progress_generation, 1);
        EXPECT_EQ(std::vector<int32_t>(app_progress_best, app_progress_best + 30), best);
    }
}

// The child process of the crash test ends itself after this many write
// steps of the save it runs.
int32_t g_crash_after = 0;
// Counted in the child only, which works on its own copy of both counters after the fork.
int32_t g_steps_seen = 0;

void crash_at_step(int32_t) {
    // Counts from 1 and ends the process right after the step reported. _exit() runs no
    // destructors or exit handlers, so nothing gets tidied up that a real crash would leave
    // behind.
    if (++g_steps_seen == g_crash_after) _exit(0);
}

// Repeats the same save, killed one step later each round, and checks that a restart finds either
// the old generation or the new one, complete.
TEST_F(SaveSlotsTest, ASaveKilledAtAnyStepLosesNothing) {
    // Two generations on disk: 1 in slot A, 2 in slot B.
    startup_load();
    ASSERT_TRUE(finish_course(0, 2, 900));
    ASSERT_TRUE(finish_course(1, 2, 800));

    // Generation 3 goes to slot A in two file writes (payload, then commit
    // marker) of seven steps each; the marker reaches its final name at the
    // sixth step of the second write.
    constexpr int32_t kStepsPerSave = 14;
    // The seven payload steps plus six of the marker's own. Up to step 12 the new payload has no
    // matching marker, so generation 2 must still load.
    constexpr int32_t kMarkerInPlace = 13;
    // The extra round, 15, asks for a step that is never reached, so that save runs to its end.
    for (int32_t crash_after = 1; crash_after <= kStepsPerSave + 1; ++crash_after) {
        SCOPED_TRACE("killed after step " + std::to_string(crash_after));
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // The hook is set before start-up, so the count is right only because loading a
            // committed slot writes nothing. The child leaves through _exit() as well, so that it
            // neither goes on with the parent's test nor flushes its output a second time.
            g_crash_after = crash_after;
            g_steps_seen = 0;
            pref_set_write_step_hook(crash_at_step);
            restart();
            startup_load();
            const bool saved = finish_course(2, 3, 700);
            _exit(saved ? 0 : 1);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        // A child killed at its step also exits with 0, so a 1 means that the save ran to its end
        // and reported failure.
        EXPECT_EQ(WEXITSTATUS(status), 0);

        restart();
        startup_load();
        // The parent's memory still holds the previous round, hence the restart before these
        // checks.
        if (crash_after >= kMarkerInPlace) {
            EXPECT_EQ(app_progress_generation, 3);
            EXPECT_EQ(app_progress_best[2], 700);
        } else {
            EXPECT_EQ(app_progress_generation, 2);
            EXPECT_EQ(app_progress_best[2], 0);
        }
        EXPECT_EQ(app_progress_best[0], 900);
        EXPECT_EQ(app_progress_best[1], 800);
        // Only a save that finished is sure to have removed its temporary file; a killed one may
        // leave it behind.
        if (crash_after > kStepsPerSave) {
            EXPECT_FALSE(prefs.has_temp_file());
        }

        // Whatever the crash left, the next completed save is whole and
        // leaves no temporary file; then roll back to the two generations.
        if (crash_after < kMarkerInPlace) {
            // Start-up has loaded generation 2 here, so this save becomes generation 3 in slot A,
            // just as in the rounds where the child got that far.
            ASSERT_TRUE(finish_course(2, 3, 700));
            EXPECT_FALSE(prefs.has_temp_file());
        }
        restart();
        startup_load();
        EXPECT_EQ(app_progress_generation, 3);
        // Back to generation 2 for the next round: slot A's marker
        // withdrawn, so slot B (generation 2) is the newest again.
        prefs.write("progress-a-commit.i32", "1\n");
    }
}

}  // namespace
