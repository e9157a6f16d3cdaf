/*
 * Drives the name-keyed registry the way a game and its host both would: storage is bound under a
 * key, then read or written through the registry, and the tests look at both sides. Scalars,
 * arrays and string constants live in separate tables whose state outlasts a single test, so the
 * fixture empties them around every case. Names with no binding are covered too, since writing to
 * one makes the registry keep the value itself. The UTF-8 counting test is independent of that
 * shared state.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "host/registry.h"

namespace {

class RegistryTest : public ::testing::Test {
protected:
    // Some tests bind the addresses of their own locals, so no record may survive into the next
    // test.
    void SetUp() override { registry_reset(); }
    void TearDown() override { registry_reset(); }
};

std::string text_of(NameKey key) {
    char* t = registry_text(key);
    if (t == nullptr) return "<none>";
    std::string s(t);
    free(t);
    return s;
}

TEST_F(RegistryTest, ArrayTableHolds512AndLatchesTheFirstFailure) {
    static int32_t storage[513];
    // Each key is different, so every call uses up a record: 1000 to 1511 fill all 512.
    for (int i = 0; i < 512; ++i) bind_i32_array(static_cast<NameKey>(1000 + i), 0, &storage[i], 1);
    EXPECT_EQ(registry_ok(), 1);
    testing::internal::CaptureStderr();
    bind_i32_array(5000, 0, &storage[512], 1);
    // The second refusal prints nothing; the exact comparison below would fail on a repeated
    // message.
    bind_i32_array(5001, 0, &storage[512], 1);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err, "Kavrin mobile AOT could not provision array registration 513\n");
    EXPECT_EQ(registry_ok(), 0);
    EXPECT_EQ(registry_array_count(), 512);
    registry_reset();
    EXPECT_EQ(registry_ok(), 1);
    EXPECT_EQ(registry_array_count(), 0);
}

TEST_F(RegistryTest, RebindingKeepsOneRecordAndFreesHostStorage) {
    static int32_t a[4] = {1, 2, 3, 4};
    static int32_t b[4] = {5, 6, 7, 8};
    const NameKey k = name_key("arr");
    // An unbound array first (host storage), then bound twice.
    registry_set_int_at(k, 0, 2, 9);
    EXPECT_EQ(registry_int_at(k, 0, 2), 9);
    bind_i32_array(k, 0, a, 4);  // frees the host storage (checked by ASan)
    bind_i32_array(k, 0, b, 4);
    // Three calls with the same key and field leave one record, and the last binding wins, so
    // index 0 reads b[0], which is 5.
    EXPECT_EQ(registry_array_count(), 1);
    EXPECT_EQ(registry_int_at(k, 0, 0), 5);
    // Absent storage or a non-positive capacity binds nothing.
    bind_i32_array(name_key("other"), 0, nullptr, 4);
    bind_i32_array(name_key("other"), 0, a, 0);
    EXPECT_EQ(registry_array_count(), 1);
}

TEST_F(RegistryTest, StringConstantsReplaceByKey) {
    register_string(name_key("k"), "first");
    register_string(name_key("k"), "second");
    EXPECT_EQ(registry_string_count(), 1);
    EXPECT_EQ(text_of(name_key("k")), "second");
    register_string(name_key(""), "");
    EXPECT_EQ(text_of(kNameKeyOffsetBasis), "");
    registry_clear_strings();
    EXPECT_EQ(text_of(name_key("k")), "<none>");
}

TEST_F(RegistryTest, ScalarsReadThroughBindingsAndUnregisteredNamesBecomeHostScalars) {
    int32_t game_i = 7;
    float game_f = 1.5f;
    bind_i32_scalar(name_key("g.i"), &game_i);
    bind_f32_scalar(name_key("g.f"), &game_f);
    EXPECT_EQ(registry_i32(name_key("g.i")), 7);
    // The write goes through the stored address, so the game's own variable changes.
    registry_set_f32(name_key("g.f"), 2.25f);
    EXPECT_EQ(game_f, 2.25f);
    // Same key, other type: a separate record.
    EXPECT_EQ(registry_f32(name_key("g.i")), 0.0f);
    EXPECT_EQ(registry_i32(name_key("never")), 0);
    registry_set_i32(name_key("never"), -42);
    EXPECT_EQ(registry_i32(name_key("never")), -42);
    // An inline value is dropped when the game binds the name later.
    int32_t late = 3;
    bind_i32_scalar(name_key("never"), &late);
    EXPECT_EQ(registry_i32(name_key("never")), 3);
}

TEST_F(RegistryTest, ElementAccessEdges) {
    static int32_t i9[9];
    static uint8_t bytes[4] = {0, 200, 255, 1};
    const NameKey ki = name_key("i9"), ku = name_key("u8");
    bind_i32_array(ki, 0, i9, 9);
    bind_u8_array(ku, 0, bytes, 4);

    // A negative index or one equal to the capacity reads as 0, as does an unknown name. Bytes are
    // widened unsigned, so 200 stays 200.
    struct Case {
        NameKey key;
        int32_t index;
        int32_t expected;
    } reads[] = {{ku, -1, 0}, {ku, 1, 200}, {ku, 2, 255}, {ku, 4, 0}, {ki, 9, 0}, {name_key("none"), 0, 0}};
    for (const Case& c : reads) EXPECT_EQ(registry_int_at(c.key, 0, c.index), c.expected) << c.index;

    // Beyond a bound array's capacity: dropped, nothing grows.
    registry_set_int_at(ki, 0, 9, 5);
    EXPECT_EQ(registry_int_at(ki, 0, 9), 0);
    registry_set_int_at(ki, 0, -1, 5);
    // u8 arrays keep the low 8 bits.
    registry_set_int_at(ku, 0, 0, 0x1FF);
    // 0x1FF is 511; its low 8 bits are 255.
    EXPECT_EQ(bytes[0], 0xFF);

    // Unregistered: an unbound i32 array of index + 1 zeroed elements.
    const NameKey kn = name_key("fresh");
    registry_set_int_at(kn, name_key("f"), 9, 77);
    // The two bound arrays plus "fresh" with field "f" make three. The earlier read of "none"
    // added no record.
    EXPECT_EQ(registry_array_count(), 3);
    for (int i = 0; i < 9; ++i) EXPECT_EQ(registry_int_at(kn, name_key("f"), i), 0);
    EXPECT_EQ(registry_int_at(kn, name_key("f"), 9), 77);
    // Unbound arrays stop growing at 1,048,576 elements.
    registry_set_int_at(kn, name_key("f"), 1048576, 1);
    // Index 1048576 would need 1,048,577 elements, one over the limit, so the write was dropped.
    EXPECT_EQ(registry_int_at(kn, name_key("f"), 1048576), 0);

    // Writing index 3 first creates four elements, which makes index 4 the first one out of range
    // below.
    registry_set_f32_at(name_key("fl"), 0, 3, 0.5f);
    EXPECT_EQ(registry_f32_at(name_key("fl"), 0, 3), 0.5f);
    EXPECT_EQ(registry_f32_at(name_key("fl"), 0, -1), 0.0f);
    EXPECT_EQ(registry_f32_at(name_key("fl"), 0, 4), 0.0f);
}

TEST_F(RegistryTest, TextBuffersReadUpToTheirLength) {
    static uint8_t buf[8];
    int32_t length = 0;
    const NameKey k = name_key("buf");
    bind_u8_array(k, 0, buf, 8);
    // The text length is looked up under the buffer's name with ".length" added.
    bind_i32_scalar(name_key("buf.length"), &length);
    memcpy(buf, "helloXYZ", 8);
    // A length of 8 fills the buffer and leaves no room for a terminator, yet still reads whole. A
    // negative length, one above the capacity, or a zero byte inside the length gives no text at
    // all, not a shortened one.
    struct Case {
        int32_t length;
        int zero_at;  // -1: none
        const char* expected;
    } cases[] = {
        {5, -1, "hello"}, {0, -1, ""}, {5, 2, "<none>"}, {-1, -1, "<none>"}, {9, -1, "<none>"}, {8, -1, "helloXYZ"},
    };
    for (const Case& c : cases) {
        // Puts back the byte that an earlier case may have zeroed.
        memcpy(buf, "helloXYZ", 8);
        if (c.zero_at >= 0) buf[c.zero_at] = 0;
        // The registry holds this variable's address, so a plain assignment is enough.
        length = c.length;
        EXPECT_EQ(text_of(k), c.expected) << c.length;
    }
}

TEST_F(RegistryTest, LengthsOfTextsAndConstants) {
    const char* accented = "a\xC3\xA9";
    register_string(name_key("c"), accented);
    // "a" takes one byte and the accented letter two: 3 bytes but 2 characters.
    EXPECT_EQ(registry_length(name_key("c"), REGISTRY_LENGTH), 3);
    EXPECT_EQ(registry_length(name_key("c"), REGISTRY_MAX_LENGTH), 3);
    EXPECT_EQ(registry_length(name_key("c"), REGISTRY_CHAR_LENGTH), 2);
    EXPECT_EQ(registry_length(name_key("c"), 4), 0);
    // A size scalar wins over the constant's own length.
    registry_set_length(name_key("c"), REGISTRY_LENGTH, 11);
    EXPECT_EQ(registry_length(name_key("c"), REGISTRY_LENGTH), 11);
    // The length set above is stored as an ordinary scalar named "c.length".
    EXPECT_EQ(registry_i32(name_key("c.length")), 11);
    // Kind 0 names no length, so nothing is stored and the count stays at the one scalar made
    // above.
    registry_set_length(name_key("c"), 0, 5);
    EXPECT_EQ(registry_scalar_count(), 1);
}

// The tables grow past their first sizes (2048 scalars, 512 strings) and
// keep answering by name: each record is found, a record's other type or
// field is another record, replacement and clearing hold after growth.
TEST_F(RegistryTest, NamesStayFoundAcrossTableGrowth) {
    constexpr int32_t kScalars = 5000;
    // Multiples of 4096 have their low 12 bits all zero, which crowds any table that picks slots
    // from those bits.
    for (int32_t i = 0; i < kScalars; ++i) registry_set_i32(static_cast<NameKey>(i * 4096), i + 1);
    registry_set_f32(0, 0.5f);
    for (int32_t i = 0; i < kScalars; ++i) ASSERT_EQ(registry_i32(static_cast<NameKey>(i * 4096)), i + 1) << i;
    EXPECT_EQ(registry_f32(0), 0.5f);
    EXPECT_EQ(registry_i32(4095), 0);
    // The extra record is the float under key 0, which sits beside the integer there. Reading the
    // absent key 4095 added none.
    EXPECT_EQ(registry_scalar_count(), kScalars + 1);

    static const char* const kTexts[2] = {"old", "new"};
    // The second pass reuses the same 1500 keys, so it must replace texts and not add records.
    for (int32_t pass = 0; pass < 2; ++pass) {
        for (int32_t i = 0; i < 1500; ++i) register_string(static_cast<NameKey>(i * 512), kTexts[pass]);
    }
    EXPECT_EQ(registry_string_count(), 1500);
    EXPECT_STREQ(registry_string_text(1499 * 512), "new");
    registry_clear_strings();
    EXPECT_EQ(registry_string_text(512), nullptr);
    register_string(512, "again");
    EXPECT_STREQ(registry_string_text(512), "again");
    EXPECT_EQ(registry_string_count(), 1);

    static int32_t ints[2];
    static uint8_t bytes[2] = {7, 8};
    // Both arrays share key 9 and differ only in field, so field 0 below finds neither.
    bind_i32_array(9, 1, ints, 2);
    bind_u8_array(9, 2, bytes, 2);
    registry_set_int_at(9, 1, 1, 5);
    EXPECT_EQ(ints[1], 5);
    EXPECT_EQ(registry_int_at(9, 2, 1), 8);
    EXPECT_EQ(registry_int_at(9, 0, 1), 0);
    EXPECT_EQ(registry_array_count(), 2);
}

// A well-formed sequence counts as one, and each byte that belongs to none counts as one by
// itself. F4 90 80 80 therefore gives 4.
TEST(Utf8CharCount, CountsWellFormedSequencesAsOne) {
    struct Case {
        const char* text;
        int32_t expected;
    } cases[] = {
        {"", 0},
        {"a\xC3\xA9\xFF", 3},          // a, é, lone 0xFF
        {"\xE0\x80\x80", 3},           // overlong: three lone bytes
        {"\xE2\x82\xAC", 1},           // euro sign
        {"\xF0\x9F\x98\x80", 1},       // four-byte form
        {"\xED\xA0\x80", 3},           // surrogate: ill-formed
        {"\xF4\x90\x80\x80", 4},       // above U+10FFFF
        {"\xC3", 1},                   // truncated at the terminator
        {"\xE2\x82", 2},
    };
    for (const Case& c : cases) EXPECT_EQ(utf8_char_count(c.text), c.expected) << c.text;
}

TEST_F(RegistryTest, ProvisioningHandsOutGameOrHostStorage) {
    static int32_t big[768];
    static int32_t small[100];
    const NameKey k = name_key("host_i32");
    bind_i32_array(k, 0, big, 768);
    // A binding with enough capacity is handed out as it is, so host and game share the memory.
    EXPECT_EQ(registry_provision_i32(k, 0, 768), big);
    registry_reset();
    bind_i32_array(k, 0, small, 100);
    // A binding that is too small gives null; the host does not quietly substitute storage the
    // game would never see.
    EXPECT_EQ(registry_provision_i32(k, 0, 768), nullptr);
    registry_reset();
    // With the binding gone after the reset, the host supplies its own zeroed storage.
    int32_t* host = registry_provision_i32(k, 0, 768);
    ASSERT_NE(host, nullptr);
    for (int i = 0; i < 768; ++i) ASSERT_EQ(host[i], 0);
    EXPECT_EQ(registry_provision_u8(name_key("x"), 0, 0), nullptr);
}

}  // namespace
