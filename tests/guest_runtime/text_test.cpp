#include "guest_runtime/text.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "host/guest_api/registry_api.h"
#include "host/registry.h"

namespace {

// Fill for bytes no routine has written, so stray writes show up.
constexpr uint8_t kUntouched = 0xEE;

// A text buffer as the game registers one: u8 storage and its size scalars.
struct TestText {
    NameKey key = 0;
    uint8_t bytes[32] = {};
    int32_t length = 0;
    int32_t max_length = 0;
    int32_t char_length = 0;

    std::string head(int32_t n) const {
        return std::string(reinterpret_cast<const char*>(bytes), static_cast<size_t>(n));
    }
};

class TextTest : public ::testing::Test {
protected:
    void SetUp() override {
        registry_reset();
    }
    void TearDown() override {
        registry_reset();
    }

    // Registers t under name with the given capacity and initial content;
    // everything past the content (terminator included) is kUntouched.
    static void bind_text(TestText& t, const char* name, int32_t capacity, const char* content) {
        t.key = name_key(name);
        memset(t.bytes, kUntouched, sizeof t.bytes);
        const size_t n = strlen(content);
        memcpy(t.bytes, content, n);
        t.length = static_cast<int32_t>(n);
        t.char_length = static_cast<int32_t>(n);
        t.max_length = capacity;
        bind_u8_array(t.key, 0, t.bytes, capacity);
        bind_i32_scalar(name_key_continue(t.key, ".length"), &t.length);
        bind_i32_scalar(name_key_continue(t.key, ".max_length"), &t.max_length);
        bind_i32_scalar(name_key_continue(t.key, ".char_length"), &t.char_length);
    }

    static NameKey constant(const char* text) {
        const NameKey key = name_key(text);
        register_string(key, text);
        return key;
    }

    TestText a;
    TestText b;
};

TEST_F(TextTest, SizesOfBuffersAndConstants) {
    bind_text(a, "t.a", 16, "hello");
    EXPECT_EQ(text_length(a.key), 5);
    EXPECT_EQ(text_capacity(a.key), 16);
    EXPECT_EQ(text_limit(a.key), 16);

    a.length = 40;
    EXPECT_EQ(text_length(a.key), 16);
    a.length = -3;
    EXPECT_EQ(text_length(a.key), 0);

    // Without a capacity, the length is neither cut nor replaced as limit.
    a.max_length = -1;
    a.length = 40;
    EXPECT_EQ(text_capacity(a.key), 0);
    EXPECT_EQ(text_length(a.key), 40);
    EXPECT_EQ(text_limit(a.key), 40);

    const NameKey sheep = constant(" SHEEP");
    EXPECT_EQ(text_length(sheep), 6);
    EXPECT_EQ(text_capacity(sheep), 6);
    EXPECT_EQ(text_limit(sheep), 6);

    EXPECT_EQ(text_length(name_key("t.unregistered")), 0);
    EXPECT_EQ(text_limit(name_key("t.unregistered")), 0);
}

TEST_F(TextTest, SetLengthsTakeNegativeAsZeroAndCutToCapacity) {
    bind_text(a, "t.a", 16, "");
    const int32_t cases[][2] = {{5, 5}, {16, 16}, {17, 16}, {INT32_MAX, 16}, {-3, 0}, {INT32_MIN, 0}};
    for (const auto& c : cases) {
        text_set_length(a.key, c[0]);
        EXPECT_EQ(a.length, c[1]) << "n = " << c[0];
        text_set_char_length(a.key, c[0]);
        EXPECT_EQ(a.char_length, c[1]) << "n = " << c[0];
    }

    a.length = 1;
    a.char_length = 1;
    text_set_lengths(a.key, 9);
    EXPECT_EQ(a.length, 9);
    EXPECT_EQ(a.char_length, 9);

    a.max_length = 0;
    text_set_length(a.key, 99);
    EXPECT_EQ(a.length, 99);
}

TEST_F(TextTest, ByteAtReadsWithinCapacityOnly) {
    bind_text(a, "t.a", 4, "ab");
    EXPECT_EQ(text_byte_at(a.key, 0), 'a');
    EXPECT_EQ(text_byte_at(a.key, 1), 'b');
    EXPECT_EQ(text_byte_at(a.key, 3), kUntouched);  // past .length, still in the buffer
    EXPECT_EQ(text_byte_at(a.key, 4), 0);
    EXPECT_EQ(text_byte_at(a.key, -1), 0);
    EXPECT_EQ(text_byte_at(a.key, INT32_MAX), 0);

    const NameKey word = constant("xyz");
    EXPECT_EQ(text_byte_at(word, 0), 'x');
    EXPECT_EQ(text_byte_at(word, 2), 'z');
    EXPECT_EQ(text_byte_at(word, 3), 0);
    EXPECT_EQ(text_byte_at(word, 1000), 0);

    const NameKey high = constant("\xC3\xA9");
    EXPECT_EQ(text_byte_at(high, 0), 0xC3);
}

TEST_F(TextTest, CopyStopsAtFirstZeroByteAndSetsBothLengths) {
    bind_text(a, "t.a", 16, "");
    bind_text(b, "t.b", 8, "ab");
    b.bytes[2] = 0;
    b.bytes[3] = 'c';
    b.length = 4;  // the zero byte, not .length, ends the copy
    a.char_length = 11;

    EXPECT_EQ(text_copy(a.key, b.key, 16), 2);
    EXPECT_EQ(a.head(3), std::string("ab\0", 3));
    EXPECT_EQ(a.bytes[3], kUntouched);
    EXPECT_EQ(a.length, 2);
    EXPECT_EQ(a.char_length, 2);
}

TEST_F(TextTest, CopyIsBoundedByCountCapacityAndSource) {
    const NameKey letters = constant("abcdefghij");
    struct Case {
        int32_t capacity;
        int32_t count;
        int32_t copied;
    };
    const Case cases[] = {
        {4, 100, 3},   // count cut to the capacity, one byte for the terminator
        {16, 5, 4},    // count - 1 bytes
        {16, 100, 10}, // the constant ends first
        {16, 1, 0},    // room for the terminator only
    };
    for (const Case& c : cases) {
        bind_text(a, "t.a", c.capacity, "zz");
        EXPECT_EQ(text_copy(a.key, letters, c.count), c.copied) << "count " << c.count;
        EXPECT_EQ(a.head(c.copied + 1), std::string("abcdefghij", static_cast<size_t>(c.copied)) + '\0');
        EXPECT_EQ(a.length, c.copied);
        EXPECT_EQ(a.char_length, c.copied);
    }
}

TEST_F(TextTest, CopyWithNonPositiveCountWritesNothing) {
    const NameKey letters = constant("abc");
    for (const int32_t count : {0, -1, INT32_MIN}) {
        bind_text(a, "t.a", 8, "zz");
        EXPECT_EQ(text_copy(a.key, letters, count), 0);
        EXPECT_EQ(a.head(3), std::string("zz\xEE"));
        EXPECT_EQ(a.length, 2);
        EXPECT_EQ(a.char_length, 2);
    }
}

TEST_F(TextTest, AppendConstantToNumber) {
    bind_text(a, "t.a", 16, "");
    const NameKey sheep = constant(" SHEEP");
    EXPECT_EQ(text_append_int(a.key, 12), 2);
    a.char_length = 2;
    EXPECT_EQ(text_append(a.key, sheep), 8);
    EXPECT_EQ(a.head(9), std::string("12 SHEEP\0", 9));
    EXPECT_EQ(a.length, 8);
    EXPECT_EQ(a.char_length, 2);  // append leaves the character count alone
}

TEST_F(TextTest, AppendKeepsRoomForTerminator) {
    const NameKey tail = constant("XYZW");
    bind_text(a, "t.a", 6, "abc");
    EXPECT_EQ(text_append(a.key, tail), 5);
    EXPECT_EQ(a.head(6), std::string("abcXY\0", 6));
    EXPECT_EQ(a.length, 5);

    // At capacity - 1 only the terminator is written.
    bind_text(a, "t.a", 6, "abcde");
    EXPECT_EQ(text_append(a.key, tail), 5);
    EXPECT_EQ(a.head(6), std::string("abcde\0", 6));
    EXPECT_EQ(a.length, 5);
}

TEST_F(TextTest, AppendOnFullBufferWritesNothing) {
    const NameKey tail = constant("XY");
    bind_text(a, "t.a", 4, "abcd");  // .length == capacity, no terminator
    EXPECT_EQ(text_append(a.key, tail), 4);
    EXPECT_EQ(a.head(4), "abcd");
    EXPECT_EQ(a.length, 4);

    // Without a capacity the limit is the length itself: always full.
    bind_text(b, "t.b", 8, "ab");
    b.max_length = 0;
    EXPECT_EQ(text_append(b.key, tail), 2);
    EXPECT_EQ(b.head(3), "ab\xEE");
}

TEST_F(TextTest, AppendFromBufferStopsAtItsLimit) {
    bind_text(a, "t.a", 16, "<");
    bind_text(b, "t.b", 3, "xyz");  // full: no terminator inside its capacity
    EXPECT_EQ(text_append(a.key, b.key), 4);
    EXPECT_EQ(a.head(5), std::string("<xyz\0", 5));
}

// Appending a text to itself reads each byte after the stores before it,
// byte by byte, whether the buffer is the game's or host storage that
// grows (and moves) under the copy.
TEST_F(TextTest, AppendToItselfReadsItsOwnStores) {
    bind_text(a, "t.a", 8, "ab");
    EXPECT_EQ(text_append(a.key, a.key), 7);
    EXPECT_EQ(a.head(8), std::string("abababa\0", 8));

    const NameKey h = name_key("t.host");
    registry_set_int_at(h, 0, 0, 'a');
    registry_set_int_at(h, 0, 1, 'b');
    registry_set_i32(name_key_continue(h, ".length"), 2);
    registry_set_i32(name_key_continue(h, ".max_length"), 8);
    EXPECT_EQ(text_append(h, h), 7);
    std::string got;
    for (int32_t i = 0; i < 8; ++i) got.push_back(static_cast<char>(registry_int_at(h, 0, i)));
    EXPECT_EQ(got, std::string("abababa\0", 8));
}

TEST_F(TextTest, AppendByte) {
    bind_text(a, "t.a", 4, "ab");
    EXPECT_EQ(text_append_byte(a.key, 0x143), 3);  // low byte 'C'
    EXPECT_EQ(a.head(4), std::string("abC\0", 4));
    EXPECT_EQ(a.length, 3);

    // No room for 'D' and its terminator: nothing is written.
    EXPECT_EQ(text_append_byte(a.key, 'D'), 3);
    EXPECT_EQ(a.head(4), std::string("abC\0", 4));
    EXPECT_EQ(a.length, 3);

    // A 0 byte only terminates, so it needs just the one byte.
    bind_text(b, "t.b", 3, "xyz");
    b.length = 2;
    EXPECT_EQ(text_append_byte(b.key, 0x100), 2);
    EXPECT_EQ(b.head(3), std::string("xy\0", 3));
    EXPECT_EQ(b.length, 2);

    b.length = 3;
    EXPECT_EQ(text_append_byte(b.key, 0), 3);
    EXPECT_EQ(b.length, 3);
}

TEST_F(TextTest, WriteIntDigits) {
    struct Case {
        int32_t value;
        const char* text;
    };
    const Case cases[] = {
        {0, "0"},
        {7, "7"},
        {-7, "-7"},
        {10, "10"},
        {-10, "-10"},
        {1000000000, "1000000000"},
        {INT32_MAX, "2147483647"},
        {-2147483647, "-2147483647"},
        {INT32_MIN, "-2147483648"},
    };
    for (const Case& c : cases) {
        bind_text(a, "t.a", 16, "");
        const int32_t n = static_cast<int32_t>(strlen(c.text));
        EXPECT_EQ(text_write_int(a.key, c.value, 0), n) << c.text;
        EXPECT_EQ(a.head(n + 1), std::string(c.text) + '\0');
        EXPECT_EQ(a.length, n);
    }
}

TEST_F(TextTest, WriteIntMostNegativeNeedsTwelveBytes) {
    bind_text(a, "t.a", 12, "");
    EXPECT_EQ(text_write_int(a.key, INT32_MIN, 0), 11);
    EXPECT_EQ(a.head(12), std::string("-2147483648\0", 12));

    bind_text(b, "t.b", 11, "");
    EXPECT_EQ(text_write_int(b.key, INT32_MIN, 0), -1);
    EXPECT_EQ(b.bytes[0], kUntouched);
    EXPECT_EQ(b.length, 0);
}

TEST_F(TextTest, WriteIntAtColumnKeepsLaterBytes) {
    bind_text(a, "t.a", 16, "abcdefgh");
    EXPECT_EQ(text_write_int(a.key, -42, 2), 5);
    EXPECT_EQ(a.head(9), std::string("ab-42\0gh\xEE", 9));
    EXPECT_EQ(a.length, 5);
    EXPECT_EQ(a.char_length, 8);
}

TEST_F(TextTest, WriteIntThatDoesNotFitReturnsMinusOne) {
    struct Case {
        int32_t value;
        int32_t column;
    };
    const Case cases[] = {
        {5, -1},            // negative column
        {123, 5},           // end 8 is not below capacity 8
        {-12, 5},           // the sign takes the last byte
        {5, 8},             // at the capacity
        {5, INT32_MAX},     // end overflows
        {-5, INT32_MAX - 1},
    };
    for (const Case& c : cases) {
        bind_text(a, "t.a", 8, "abc");
        EXPECT_EQ(text_write_int(a.key, c.value, c.column), -1) << c.value << " at " << c.column;
        EXPECT_EQ(a.head(4), "abc\xEE");
        EXPECT_EQ(a.length, 3);
    }

    bind_text(a, "t.a", 8, "abc");
    EXPECT_EQ(text_write_int(a.key, 1234, 3), 7);  // the last fitting end
    EXPECT_EQ(a.head(8), std::string("abc1234\0", 8));
}

TEST_F(TextTest, AppendIntWritesAtLength) {
    bind_text(a, "t.a", 16, "x=");
    EXPECT_EQ(text_append_int(a.key, -305), 6);
    EXPECT_EQ(a.head(7), std::string("x=-305\0", 7));
}

TEST_F(TextTest, Clear) {
    bind_text(a, "t.a", 8, "abc");
    a.char_length = 3;
    text_clear(a.key);
    EXPECT_EQ(a.bytes[0], 0);
    EXPECT_EQ(a.head(3), std::string("\0bc", 3));
    EXPECT_EQ(a.length, 0);
    EXPECT_EQ(a.char_length, 3);

    // Without a capacity nothing is touched.
    bind_text(b, "t.b", 8, "abc");
    b.max_length = 0;
    text_clear(b.key);
    EXPECT_EQ(b.head(3), "abc");
    EXPECT_EQ(b.length, 3);
}

}  // namespace
