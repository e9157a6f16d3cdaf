#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "host/prefs.h"
#include "tests/host/temp_pref_folder.h"

namespace {

class PrefsTest : public ::testing::Test {
protected:
    TempPrefFolder prefs;

    static const uint8_t* bytes(const std::string& s) { return reinterpret_cast<const uint8_t*>(s.data()); }
};

TEST_F(PrefsTest, InvalidNamesFailEveryOperationWithoutTouchingTheDisk) {
    const std::string k64(64, 'k');
    for (const std::string& bad : {std::string(""), k64, std::string("a.b"), std::string("a/b"),
                                   std::string("a\\b"), std::string("a b"), std::string("..")}) {
        SCOPED_TRACE("name '" + bad + "'");
        uint8_t buffer[8];
        for (const auto& [app, key] : {std::pair(std::string("woldrun"), bad), std::pair(bad, std::string("key"))}) {
            EXPECT_EQ(pref_name_is_valid(bad.c_str()), 0);
            EXPECT_EQ(pref_write_text(app.c_str(), key.c_str(), bytes("x"), 1), 0);
            EXPECT_EQ(pref_write_int(app.c_str(), key.c_str(), 5), 0);
            EXPECT_EQ(pref_read_text(app.c_str(), key.c_str(), buffer, 8), -1);
            EXPECT_EQ(pref_read_int(app.c_str(), key.c_str(), 77), 77);
        }
        // Not even the preference folder was created.
        EXPECT_EQ(prefs.entries(), std::vector<std::string>{});
    }
    EXPECT_EQ(pref_name_is_valid(nullptr), 0);

    // The longest name works, and so does every allowed character.
    const std::string k63 = std::string(59, 'a') + "Z9_-";
    ASSERT_EQ(k63.size(), 63u);
    EXPECT_EQ(pref_write_int("woldrun", k63.c_str(), 12), 1);
    EXPECT_EQ(pref_read_int("woldrun", k63.c_str(), 0), 12);
    EXPECT_EQ(prefs.read(k63 + ".i32"), "12\n");
}

TEST_F(PrefsTest, TextReadsAreStrict) {
    struct Case {
        const char* what;
        std::string content;  // file content; "<none>" for no file
        int32_t capacity;
        int32_t expected;
    };
    const std::string payload_range = [] {
        std::string s;
        for (int b = 20; b <= 126; ++b) s.push_back(static_cast<char>(b));
        return s;
    }();
    const std::vector<Case> cases = {
        {"exactly capacity", "abcdef", 6, 6},
        {"one byte more than capacity", "abcdefg", 6, -1},
        {"empty file", "", 6, 0},
        {"no file", "<none>", 6, -1},
        {"capacity 0", "abc", 0, -1},
        {"negative capacity", "abc", -3, -1},
        {"newline", "ab\n", 6, -1},
        {"tab", "a\tb", 6, -1},
        {"carriage return", "ab\r", 6, -1},
        {"NUL", std::string("a\0b", 3), 6, -1},
        {"byte 19", "ab\x13", 6, -1},
        {"byte 127", "ab\x7f", 6, -1},
        {"byte 200", "ab\xc8", 6, -1},
        {"bytes 20 to 126", payload_range, 200, static_cast<int32_t>(payload_range.size())},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        prefs.remove("t.ascii");
        if (c.content != "<none>") prefs.write("t.ascii", c.content);
        std::vector<uint8_t> buffer(256, 0xEE);
        EXPECT_EQ(pref_read_text("woldrun", "t", buffer.data(), c.capacity), c.expected);
        if (c.expected > 0) {
            EXPECT_EQ(std::string(buffer.begin(), buffer.begin() + c.expected), c.content);
        }
    }
    prefs.write("t.ascii", "abc");
    EXPECT_EQ(pref_read_text("woldrun", "t", nullptr, 6), -1);
}

TEST_F(PrefsTest, IntegerReadsAcceptOneDecimalLineOnly) {
    struct Case {
        std::string content;
        int32_t expected;  // with fallback 99
    };
    const std::vector<Case> cases = {
        {"42", 42},
        {"42\n", 42},
        {"  -7  ", -7},
        {"+5\r\n", 5},
        {"-2147483648\n", INT32_MIN},
        {"2147483647", INT32_MAX},
        {"0", 0},
        {"42\n\n", 99},
        {"42\n7\n", 99},
        {"4x", 99},
        {"x4", 99},
        {"", 99},
        {"   \n", 99},
        {"-", 99},
        {"2147483648", 99},
        {"-2147483649", 99},
        {"99999999999999999999999", 99},
        {std::string("42\0\n", 4), 99},
        {"\n42", 99},
        {std::string(62, ' ') + "1", 1},           // 63 characters: the longest line
        {std::string(62, ' ') + "1\n", 99},        // its newline no longer fits the line
        {std::string(70, ' ') + "1", 99},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("content '" + c.content + "'");
        prefs.write("n.i32", c.content);
        EXPECT_EQ(pref_read_int("woldrun", "n", 99), c.expected);
    }
    prefs.remove("n.i32");
    EXPECT_EQ(pref_read_int("woldrun", "n", -5), -5);
}

TEST_F(PrefsTest, WritesReplaceTheFileWholeAndLeaveNoTemporaryFile) {
    // Integers as "%d\n".
    for (const auto& [value, text] : {std::pair(-1, "-1\n"), std::pair(0, "0\n"), std::pair(INT32_MIN, "-2147483648\n"),
                                      std::pair(INT32_MAX, "2147483647\n")}) {
        EXPECT_EQ(pref_write_int("woldrun", "n", value), 1);
        EXPECT_EQ(prefs.read("n.i32"), text);
        EXPECT_EQ(pref_read_int("woldrun", "n", 5), value);
        EXPECT_FALSE(prefs.has_temp_file());
    }

    // Texts: replaced whole, an empty one included.
    EXPECT_EQ(pref_write_text("woldrun", "t", bytes("a longer first text"), 19), 1);
    EXPECT_EQ(pref_write_text("woldrun", "t", bytes("short"), 5), 1);
    EXPECT_EQ(prefs.read("t.ascii"), "short");
    EXPECT_EQ(pref_write_text("woldrun", "t", bytes(""), 0), 1);
    EXPECT_EQ(prefs.read("t.ascii"), "");
    EXPECT_TRUE(prefs.exists("t.ascii"));
    EXPECT_FALSE(prefs.has_temp_file());

    // Refused texts leave the previous file as it was.
    EXPECT_EQ(pref_write_text("woldrun", "t", bytes("kept"), 4), 1);
    for (const std::string& bad : {std::string("ab\x7f"), std::string("a\nb"), std::string("a\tb"),
                                   std::string("ab\x13"), std::string("a\0b", 3)}) {
        EXPECT_EQ(pref_write_text("woldrun", "t", bytes(bad), static_cast<int32_t>(bad.size())), 0);
        EXPECT_EQ(prefs.read("t.ascii"), "kept");
    }
    EXPECT_EQ(pref_write_text("woldrun", "t", nullptr, 0), 0);
    EXPECT_EQ(pref_write_text("woldrun", "t", bytes("x"), -1), 0);
    EXPECT_EQ(prefs.read("t.ascii"), "kept");
    EXPECT_FALSE(prefs.has_temp_file());

    // The payload's low digit bytes are kept as they are.
    std::string digits;
    for (int b = 20; b <= 119; ++b) digits.push_back(static_cast<char>(b));
    EXPECT_EQ(pref_write_text("woldrun", "p", bytes(digits), static_cast<int32_t>(digits.size())), 1);
    EXPECT_EQ(prefs.read("p.ascii"), digits);
}

TEST_F(PrefsTest, FailedReplacementRemovesTheTemporaryFile) {
    // A temporary file left by an earlier crash is simply overwritten.
    prefs.write("t.ascii.tmp", "stale junk from an interrupted write");
    EXPECT_EQ(pref_write_text("woldrun", "t", bytes("new"), 3), 1);
    EXPECT_EQ(prefs.read("t.ascii"), "new");
    EXPECT_FALSE(prefs.has_temp_file());

    // A final path that cannot be replaced (a non-empty folder) fails the
    // write after the temporary file was complete; that file is removed.
    std::filesystem::create_directories(prefs.file("blocked.i32") + "/inside");
    EXPECT_EQ(pref_write_int("woldrun", "blocked", 3), 0);
    EXPECT_TRUE(std::filesystem::is_directory(prefs.file("blocked.i32") + "/inside"));
    EXPECT_FALSE(prefs.has_temp_file());

    // A folder where earlier builds put their temporary file is not a
    // temporary file of this write's: it neither blocks the write nor is
    // touched.
    std::filesystem::create_directories(prefs.file("t2.ascii.tmp") + "/inside");
    EXPECT_EQ(pref_write_text("woldrun", "t2", bytes("x"), 1), 1);
    EXPECT_EQ(prefs.read("t2.ascii"), "x");
    EXPECT_TRUE(std::filesystem::is_directory(prefs.file("t2.ascii.tmp") + "/inside"));
}

// Runs in a child process: with no descriptor left, no temporary file can
// be created, and the write fails without touching the final file.
int temp_file_cannot_be_created() {
    const int lowest_free = dup(0);
    if (lowest_free < 0) return 2;
    close(lowest_free);
    const rlimit limit{rlim_t(lowest_free), rlim_t(lowest_free)};
    if (setrlimit(RLIMIT_NOFILE, &limit) != 0) return 3;
    const uint8_t x = 'x';
    if (pref_write_text("woldrun", "t3", &x, 1) != 0) return 4;
    if (pref_write_int("woldrun", "kept", 5) != 0) return 5;
    return 0;
}

TEST_F(PrefsTest, ATemporaryFileThatCannotBeCreatedFailsTheWrite) {
    ASSERT_EQ(pref_write_int("woldrun", "kept", 4), 1);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) _exit(temp_file_cannot_be_created());
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_FALSE(prefs.exists("t3.ascii"));
    EXPECT_EQ(prefs.read("kept.i32"), "4\n");
    EXPECT_FALSE(prefs.has_temp_file());
}

// A second writer of the same key (another game process on the same
// preference folder) runs between this write's steps. Each write goes
// through a temporary file of its own, so each rename moves only the bytes
// that its own write wrote: both succeed, and the later rename's bytes are
// the file.
int32_t g_interrupt_at_step = 0;

void write_other_bytes_at_step(int32_t step) {
    if (step != g_interrupt_at_step) return;
    pref_set_write_step_hook(nullptr);
    const std::string other = "bytes of the other writer";
    EXPECT_EQ(pref_write_text("woldrun", "slot", reinterpret_cast<const uint8_t*>(other.data()),
                              static_cast<int32_t>(other.size())),
              1);
}

TEST_F(PrefsTest, ConcurrentWritersNeverTakeEachOthersTemporaryFile) {
    const std::string mine = "bytes of this writer";
    for (int32_t step = 1; step <= 5; ++step) {
        SCOPED_TRACE("the other write runs at step " + std::to_string(step));
        g_interrupt_at_step = step;
        pref_set_write_step_hook(write_other_bytes_at_step);
        EXPECT_EQ(pref_write_text("woldrun", "slot", bytes(mine), static_cast<int32_t>(mine.size())), 1);
        pref_set_write_step_hook(nullptr);
        EXPECT_EQ(prefs.read("slot.ascii"), mine);
        EXPECT_FALSE(prefs.has_temp_file());
    }

    // What a writer that is still running has made stays; what a writer
    // that is gone left behind is removed by the next write.
    const pid_t gone = fork();
    ASSERT_GE(gone, 0);
    if (gone == 0) _exit(0);
    ASSERT_EQ(waitpid(gone, nullptr, 0), gone);
    const std::string running = "slot.ascii." + std::to_string(getppid()) + "-7.tmp";
    const std::string left = "slot.ascii." + std::to_string(gone) + "-3.tmp";
    prefs.write(running, "in progress");
    prefs.write(left, "left by a crash");
    EXPECT_EQ(pref_write_text("woldrun", "slot", bytes(mine), static_cast<int32_t>(mine.size())), 1);
    EXPECT_EQ(prefs.read(running), "in progress");
    EXPECT_FALSE(prefs.exists(left));
}

TEST_F(PrefsTest, PathsThatDoNotFitAreRefused) {
    // Names are short, so only a deep preference folder can overflow the
    // 1,023-character path; nothing may be written under a cut path.
    const std::string deep = prefs.root() + "/" + std::string(200, 'd') + "/" + std::string(200, 'e') + "/" +
                             std::string(200, 'f') + "/" + std::string(200, 'g') + "/" + std::string(200, 'h');
    std::filesystem::create_directories(deep);
    SDL_setenv_unsafe("XDG_DATA_HOME", deep.c_str(), 1);
    const std::string k63(63, 'k');
    uint8_t buffer[4];
    EXPECT_EQ(pref_write_int("woldrun", k63.c_str(), 1), 0);
    EXPECT_EQ(pref_write_text("woldrun", k63.c_str(), bytes("x"), 1), 0);
    EXPECT_EQ(pref_read_text("woldrun", k63.c_str(), buffer, 4), -1);
    EXPECT_EQ(pref_read_int("woldrun", k63.c_str(), 8), 8);
    // The folder exists (SDL made it) but holds nothing.
    EXPECT_TRUE(std::filesystem::is_empty(deep + "/KavrinLang/woldrun"));
    SDL_setenv_unsafe("XDG_DATA_HOME", prefs.root().c_str(), 1);
}

TEST_F(PrefsTest, APlantedTemporaryLinkIsNeverFollowed) {
    const std::string outside = prefs.root() + "/outside";
    const std::string missing = prefs.root() + "/missing";
    std::filesystem::create_directories(prefs.folder());
    {
        std::ofstream(outside) << "precious";
    }
    std::filesystem::create_symlink(outside, prefs.file("progress-a.ascii.tmp"));
    std::filesystem::create_symlink(missing, prefs.file("guidance.i32.tmp"));

    EXPECT_EQ(pref_write_text("woldrun", "progress-a", bytes("payload"), 7), 1);
    EXPECT_EQ(pref_write_int("woldrun", "guidance", 4), 1);

    std::ifstream in(outside);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()), "precious");
    EXPECT_FALSE(std::filesystem::exists(missing));
    for (const auto& [name, content] : {std::pair("progress-a.ascii", "payload"), std::pair("guidance.i32", "4\n")}) {
        EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(prefs.file(name)))) << name;
        EXPECT_EQ(prefs.read(name), content);
    }
    EXPECT_FALSE(prefs.has_temp_file());
}

TEST_F(PrefsTest, AFifoReadsAsAMissingFileWithoutWaiting) {
    std::filesystem::create_directories(prefs.folder());
    ASSERT_EQ(mkfifo(prefs.file("progress-a.ascii").c_str(), 0600), 0);
    ASSERT_EQ(mkfifo(prefs.file("guidance.i32").c_str(), 0600), 0);
    // In a child that an alarm ends, so a read that waits for a writer
    // fails the test instead of hanging it.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        alarm(5);
        uint8_t buffer[8];
        const bool text_missing = pref_read_text("woldrun", "progress-a", buffer, 8) == -1;
        const bool int_missing = pref_read_int("woldrun", "guidance", 7) == 7;
        _exit(text_missing && int_missing ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "the reads did not return";
    EXPECT_EQ(WEXITSTATUS(status), 0);

    // A write replaces the FIFO with a regular file.
    EXPECT_EQ(pref_write_int("woldrun", "guidance", 2), 1);
    EXPECT_EQ(pref_read_int("woldrun", "guidance", 7), 2);
}

TEST_F(PrefsTest, OnlyAnAbsoluteDataHomeIsUsed) {
    const std::string root = prefs.root();
    const char* const old_home = SDL_getenv("HOME");
    const std::string saved_home = old_home != nullptr ? old_home : "";
    const std::filesystem::path saved_cwd = std::filesystem::current_path();
    const std::string work = root + "/work";
    std::filesystem::create_directories(work);
    std::filesystem::current_path(work);
    // A key of this run only, so a folder someone else left at the root of
    // the file system does not matter.
    const std::string key = "probe" + std::to_string(getpid());
    const std::string at_root = "/KavrinLang/woldrun/" + key + ".i32";

    struct Case {
        const char* data_home;  // null: unset
        const char* home;       // null: unset; a leading '@' stands for the test's folder
        const char* folder;     // below the test's folder; null: preferences are off
    };
    const Case cases[] = {
        {"@/data", "@/home", "data/KavrinLang/woldrun"},
        {"", "@/home", "home/.local/share/KavrinLang/woldrun"},
        {"relative/data", "@/home", "home/.local/share/KavrinLang/woldrun"},
        {nullptr, "@/home/", "home/.local/share/KavrinLang/woldrun"},
        {"", nullptr, nullptr},
        {"relative/data", "", nullptr},
        {nullptr, "relative/home", nullptr},
        {nullptr, "", nullptr},
    };
    const auto expand = [&](const char* v) { return v[0] == '@' ? root + (v + 1) : std::string(v); };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("XDG_DATA_HOME=") + (c.data_home ? c.data_home : "(unset)") +
                     " HOME=" + (c.home ? c.home : "(unset)"));
        for (const char* f : {"data", "home"}) std::filesystem::remove_all(root + "/" + f);
        if (c.data_home) {
            SDL_setenv_unsafe("XDG_DATA_HOME", expand(c.data_home).c_str(), 1);
        } else {
            SDL_unsetenv_unsafe("XDG_DATA_HOME");
        }
        if (c.home) {
            SDL_setenv_unsafe("HOME", expand(c.home).c_str(), 1);
        } else {
            SDL_unsetenv_unsafe("HOME");
        }
        const bool on = c.folder != nullptr;
        uint8_t buffer[4];
        EXPECT_EQ(pref_write_int("woldrun", key.c_str(), 5), on ? 1 : 0);
        EXPECT_EQ(pref_read_int("woldrun", key.c_str(), -3), on ? 5 : -3);
        EXPECT_EQ(pref_write_text("woldrun", key.c_str(), bytes("ab"), 2), on ? 1 : 0);
        EXPECT_EQ(pref_read_text("woldrun", key.c_str(), buffer, 4), on ? 2 : -1);
        if (on) {
            EXPECT_TRUE(std::filesystem::is_regular_file(root + "/" + c.folder + "/" + key + ".i32"));
        }
        EXPECT_TRUE(std::filesystem::is_empty(work));
        EXPECT_FALSE(std::filesystem::exists(at_root));
        std::filesystem::remove(at_root);
    }
    std::filesystem::current_path(saved_cwd);
    if (old_home != nullptr) {
        SDL_setenv_unsafe("HOME", saved_home.c_str(), 1);
    } else {
        SDL_unsetenv_unsafe("HOME");
    }
    SDL_setenv_unsafe("XDG_DATA_HOME", root.c_str(), 1);
}

}  // namespace
