// Every number graphics reads from the environment is a whole decimal
// text; values past the 64-bit range stand at its ends, as the limits'
// clamping lines report them.
#include "gfx/admission/env_integer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "tests/gfx/sprite_test_support.h"

namespace {

// A whole text is at most one sign followed by digits up to its end, so blanks, an exponent or a
// hex prefix are refused. A number too large for 64 bits still counts as read: 9223372036854775808
// gives ok 1 and INT64_MAX.
TEST(EnvInteger, DecimalTexts) {
    const struct {
        const char* text;
        int32_t ok;
        int64_t value;
    } cases[] = {
        {"0", 1, 0},
        {"-0", 1, 0},
        {"+7", 1, 7},
        {"-12", 1, -12},
        {"9223372036854775807", 1, INT64_MAX},
        {"9223372036854775808", 1, INT64_MAX},
        {"99999999999999999999999", 1, INT64_MAX},
        {"-9223372036854775808", 1, INT64_MIN},
        {"-9223372036854775809", 1, INT64_MIN},
        {"-99999999999999999999999", 1, INT64_MIN},
        {"", 0, 0},
        {nullptr, 0, 0},
        {"+", 0, 0},
        {"-", 0, 0},
        {"+-1", 0, 0},
        {" 1", 0, 0},
        {"1 ", 0, 0},
        {"1e3", 0, 0},
        {"0x10", 0, 0},
    };
    for (const auto& c : cases) {
        // No row expects -99, so finding it afterwards shows that a refused text leaves the output
        // untouched.
        int64_t v = -99;
        EXPECT_EQ(gfx_decimal_text(c.text, &v), c.ok) << (c.text ? c.text : "(null)");
        EXPECT_EQ(v, c.ok ? c.value : -99) << (c.text ? c.text : "(null)");
    }
}

// The default is 3 and the bounds are -5 to 1000, both inclusive. Twenty nines are cut twice,
// first to INT64_MAX and then to 1000, and the log line names the first result, not the text.
TEST(EnvInteger, ValuesPastTheRangeClampAtItsEnds) {
    const struct {
        const char* value;
        int64_t want;
        const char* line;
    } cases[] = {
        {"99999999999999999999", 1000, "WOLDRUN_TEST_ENV_INTEGER: clamping 9223372036854775807 to 1000"},
        {"-99999999999999999999", -5, "WOLDRUN_TEST_ENV_INTEGER: clamping -9223372036854775808 to -5"},
        {"-5", -5, nullptr},
        {"1000", 1000, nullptr},
        {"1001", 1000, "WOLDRUN_TEST_ENV_INTEGER: clamping 1001 to 1000"},
        {"ten", 3, "WOLDRUN_TEST_ENV_INTEGER: invalid integer 'ten'; using 3"},
    };
    for (const auto& c : cases) {
        setenv("WOLDRUN_TEST_ENV_INTEGER", c.value, 1);
        LogCapture log;
        EXPECT_EQ(gfx_env_integer("WOLDRUN_TEST_ENV_INTEGER", 3, -5, 1000), c.want) << c.value;
        if (c.line != nullptr) {
            // ASSERT leaves the test here, so lines[0] is not read from an empty list.
            ASSERT_EQ(log.lines.size(), 1u) << c.value;
            EXPECT_EQ(log.lines[0], c.line);
        } else {
            EXPECT_TRUE(log.lines.empty()) << c.value;
        }
    }
    // An unset variable gives the default silently, while the unreadable "ten" gives the same 3
    // with a log line.
    unsetenv("WOLDRUN_TEST_ENV_INTEGER");
    LogCapture log;
    EXPECT_EQ(gfx_env_integer("WOLDRUN_TEST_ENV_INTEGER", 3, -5, 1000), 3);
    EXPECT_TRUE(log.lines.empty());
}

}  // namespace
