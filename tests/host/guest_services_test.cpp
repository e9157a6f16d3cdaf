/*
 * Calls the services that take name keys in place of pointers and checks what they leave behind.
 * The fixture binds its own arrays and strings in the registry and installs a table of fake
 * resource functions, so effects show up in those arrays, in registry records and in g_fake. The
 * fakes are plain function pointers without a context argument, so their state has to be global;
 * SetUp clears it and the registry before each test. Within a test the steps often build on each
 * other: handles, reference counts, log entries and files from earlier calls are part of later
 * expectations.
 */
#include <gtest/gtest.h>

#include <bit>
#include <climits>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "host/guest_services.h"
#include "host/registry.h"
#include "tests/host/temp_pref_folder.h"

namespace {

// A fake resource layer that keeps reference counts and a log of calls, so
// the services' order of loads, stores and releases can be checked.
struct FakeResources {
    // Loads, releases and text caching append here; text measuring and the cached-size lookups do
    // not, so the log checks hold however often a service asks for a size.
    std::vector<std::string> log;
    std::vector<std::pair<std::string, int32_t>> sprites;  // (file@WxH, references); handle = index + 1
    // A failing load is still logged, so it counts in the expected call lists.
    bool fail_loads = false;
    // What fake_cache_text returns. 0 stands for a refused run; 2049 is the one handle for which
    // the size fakes report a size.
    int32_t label_handle = 0;
    NameKey watched_record = 0;  // the record read back at each release
} g_fake;

// The size is part of the identity, so one file at two sizes gives two sprites with separate
// counts. A repeated request adds a reference and returns the old handle, which means the caller
// owes one release for each successful load.
int32_t fake_load_sprite(const char* path, int32_t w, int32_t h) {
    g_fake.log.push_back("load " + std::string(path));
    if (g_fake.fail_loads) return 0;
    const std::string id = std::string(path) + "@" + std::to_string(w) + "x" + std::to_string(h);
    for (size_t i = 0; i < g_fake.sprites.size(); ++i) {
        if (g_fake.sprites[i].first == id) {
            ++g_fake.sprites[i].second;
            return static_cast<int32_t>(i) + 1;
        }
    }
    g_fake.sprites.emplace_back(id, 1);
    return static_cast<int32_t>(g_fake.sprites.size());
}

void fake_release_sprite(int32_t handle) {
    // What the record held when the release came: it must already hold the
    // new sprite.
    g_fake.log.push_back("release " + std::to_string(handle) + " record=" +
                         std::to_string(record_get_i32(g_fake.watched_record, -1, "sprite_ref")));
    // Entries stay in the list at a count of 0, so later handles do not shift. Handle 0 wraps to a
    // huge index here and at() throws, so a release of "no sprite" fails the test instead of
    // passing unseen.
    --g_fake.sprites.at(static_cast<size_t>(handle) - 1).second;
}

// Each positive size gives handle 7, the only font fake_text_width measures.
int32_t fake_load_font(const char* path, int32_t size) {
    g_fake.log.push_back("font " + std::string(path) + " " + std::to_string(size));
    return size > 0 ? 7 : 0;
}

// 10.25 is exact in binary, so the products are exact too and tests can compare bit patterns: 4
// bytes give 41.0. strlen relies on the service passing a terminated text.
float fake_text_width(int32_t font, const char* text) {
    return font == 7 ? 10.25f * static_cast<float>(strlen(text)) : 0.0f;
}

int32_t fake_cache_text(int32_t font, const char* text) {
    g_fake.log.push_back("cache " + std::to_string(font) + " " + text);
    return g_fake.label_handle;
}

// 57.5 and the height's 21.75 have exact float forms and fractional parts, so a detour through an
// integer would show in the bit comparison.
float fake_cached_width(int32_t handle) { return handle == 2049 ? 57.5f : 0.0f; }
float fake_cached_height(int32_t handle) { return handle == 2049 ? 21.75f : 0.0f; }

// The entries are matched to the table's fields by position. The two cached-size functions have
// the same signature, so swapping them would still compile and only the label tests would notice.
constexpr GuestResourceOps kFakeOps = {fake_load_sprite, fake_release_sprite, fake_load_font, fake_text_width,
                                       fake_cache_text,  fake_cached_width,   fake_cached_height};

// Compares floats by representation, which is stricter than ==: 0.0 and -0.0 differ here.
uint32_t bits(float f) { return std::bit_cast<uint32_t>(f); }

// Holds the storage that the registry is pointed at. A test fills buf through set_buf, hands its
// name to a service and then looks at the raw bytes.
class GuestServicesTest : public ::testing::Test {
protected:
    uint8_t buf[16] = {};
    uint8_t other[16] = {};
    int32_t ints[8] = {};

    void SetUp() override {
        registry_reset();
        g_fake = FakeResources{};
        guest_set_resource_ops(&kFakeOps);
        bind_u8_array(name_key("buf"), 0, buf, 16);
        registry_set_i32(name_key("buf.max_length"), 16);
        bind_u8_array(name_key("other"), 0, other, 16);
        bind_i32_array(name_key("ints"), 0, ints, 8);
        // A name key alone does not lead back to its text, so strings that a service must resolve
        // are registered first. Names used as unknown ones in the tests must stay out of this
        // list.
        for (const char* s : {"PEN", "BARN", "/assets/a.png", "/assets/b.png", "woldrun", "k", "t"}) {
            register_string(name_key(s), s);
        }
    }
    // The registry was given the addresses of this object's arrays, so it is reset before they go
    // away.
    void TearDown() override {
        guest_set_resource_ops(nullptr);
        registry_reset();
    }

    // Clears the whole array first so no bytes of an earlier case remain behind the new text, and
    // sets .length to match. The copy has no bound of its own: bytes may hold at most 16
    // characters. Embedded NULs are kept.
    void set_buf(const std::string& bytes) {
        memset(buf, 0, sizeof buf);
        memcpy(buf, bytes.data(), bytes.size());
        registry_set_i32(name_key("buf.length"), static_cast<int32_t>(bytes.size()));
    }
    // Reads the array directly and ignores .length, so tests also see bytes beyond the text's end.
    // n must not exceed 16.
    std::string buf_bytes(size_t n) const { return std::string(reinterpret_cast<const char*>(buf), n); }
};

TEST_F(GuestServicesTest, SpriteRequestsHoldExactlyOneReference) {
    const NameKey rec = name_key("app.resources.dog_sprite");
    g_fake.watched_record = rec;
    const NameKey a = name_key("/assets/a.png");
    const NameKey b = name_key("/assets/b.png");

    // Refusals load nothing and leave the record alone.
    EXPECT_EQ(guest_request_sprite(rec, -1, 0, a, 0, 10), 0);
    EXPECT_EQ(guest_request_sprite(rec, -1, 0, a, 10, 0), 0);
    // Index -1 addresses a single record; any other index must lie below the count, so 3 of 3 is
    // refused.
    EXPECT_EQ(guest_request_sprite(rec, 3, 3, a, 10, 10), 0);
    EXPECT_EQ(guest_request_sprite(rec, -1, 0, name_key("/no/such/name"), 10, 10), 0);
    EXPECT_TRUE(g_fake.log.empty());
    g_fake.fail_loads = true;
    EXPECT_EQ(guest_request_sprite(rec, -1, 0, a, 10, 10), 0);
    EXPECT_EQ(record_get_i32(rec, -1, "sprite_ref"), 0);
    EXPECT_EQ(record_get_i32(rec, -1, "width"), 0);
    g_fake.fail_loads = false;

    // The requested size is stored, not the image's own.
    EXPECT_EQ(guest_request_sprite(rec, -1, 0, a, 64, 48), 1);
    EXPECT_EQ(record_get_i32(rec, -1, "sprite_ref"), 1);
    EXPECT_EQ(record_get_i32(rec, -1, "width"), 64);
    EXPECT_EQ(record_get_i32(rec, -1, "height"), 48);

    // Same file and size again: the same handle, still one reference.
    EXPECT_EQ(guest_request_sprite(rec, -1, 0, a, 64, 48), 1);
    EXPECT_EQ(record_get_i32(rec, -1, "sprite_ref"), 1);
    // The second load raised the count to 2 and the release of the previous handle, here the same
    // one, brought it back to 1. Releasing before loading would have let the count touch 0 in
    // between.
    EXPECT_EQ(g_fake.sprites[0].second, 1);

    // Another sprite: the old one is released after the new one is stored.
    EXPECT_EQ(guest_request_sprite(rec, -1, 0, b, 32, 32), 1);
    EXPECT_EQ(g_fake.sprites[0].second, 0);
    EXPECT_EQ(g_fake.sprites[1].second, 1);
    // The three loads of a.png are the failed one, the first success and the repeat. In the last
    // entry handle 1 is released while the record already says 2, so the record never names a
    // sprite whose reference has been given up.
    const std::vector<std::string> expected = {
        "load /assets/a.png", "load /assets/a.png", "load /assets/a.png", "release 1 record=1",
        "load /assets/b.png", "release 1 record=2"};
    EXPECT_EQ(g_fake.log, expected);
}

TEST_F(GuestServicesTest, SpriteAndLabelFieldsOfCollectionElements) {
    const NameKey rec = name_key("sprites");
    EXPECT_EQ(guest_request_sprite(rec, 1, 3, name_key("/assets/a.png"), 5, 6), 1);
    // Reads through the registry's indexed access what the service stored as a record field, which
    // pins down that both views share one key and index scheme.
    EXPECT_EQ(registry_int_at(rec, name_key("sprite_ref"), 1), 1);
    EXPECT_EQ(registry_int_at(rec, name_key("width"), 1), 5);
    EXPECT_EQ(registry_int_at(rec, name_key("height"), 1), 6);
    EXPECT_EQ(record_get_i32(rec, 1, "height"), 6);

    g_fake.label_handle = 2049;
    const NameKey labels = name_key("labels");
    EXPECT_EQ(guest_request_label(labels, 2, 4, 7, name_key("BARN")), 1);
    EXPECT_EQ(registry_int_at(labels, name_key("font"), 2), 7);
    EXPECT_EQ(registry_int_at(labels, name_key("handle"), 2), 2049);
    EXPECT_EQ(bits(registry_f32_at(labels, name_key("width"), 2)), bits(57.5f));
    EXPECT_EQ(bits(registry_f32_at(labels, name_key("height"), 2)), bits(21.75f));

    // record_set_f32 outside the caller's bound does nothing.
    record_set_f32(labels, 4, 4, "width", 1.0f);
    EXPECT_EQ(bits(registry_f32_at(labels, name_key("width"), 4)), bits(0.0f));
}

TEST_F(GuestServicesTest, LabelsNeedAFontAWellFormedTextAndACachedRun) {
    const NameKey rec = name_key("app.resources.hud_time_label");
    g_fake.label_handle = 2049;
    struct Case {
        const char* what;
        std::string text;  // placed in "buf"
        int32_t font;
        int32_t index, count;
        int32_t expected;
    };
    // The refusals come first and share one record with the success at the end, so the values
    // checked after the loop can only come from the BARN case.
    const std::vector<Case> cases = {
        {"overlong NUL", "\xC0\x80", 7, -1, 0, 0},
        {"surrogate", "\xED\xA0\x80", 7, -1, 0, 0},
        {"cut-off sequence", "AB\xE2\x82", 7, -1, 0, 0},
        {"no font", "BARN", 0, -1, 0, 0},
        {"index at count", "BARN", 7, 2, 2, 0},
        {"BARN", "BARN", 7, -1, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        g_fake.log.clear();
        set_buf(c.text);
        EXPECT_EQ(guest_request_label(rec, c.index, c.count, c.font, name_key("buf")), c.expected);
        // The expected result doubles as the number of logged calls: a refused request must stop
        // before it reaches the text cache, an accepted one reaches it once.
        EXPECT_EQ(g_fake.log.size(), static_cast<size_t>(c.expected));
    }
    EXPECT_EQ(record_get_i32(rec, -1, "font"), 7);
    EXPECT_EQ(record_get_i32(rec, -1, "handle"), 2049);
    // The same fields under their full names: a field of a single record lives at the record's
    // name, a dot and the field's name.
    EXPECT_EQ(bits(registry_f32(name_key("app.resources.hud_time_label.width"))), bits(57.5f));
    EXPECT_EQ(bits(registry_f32(name_key("app.resources.hud_time_label.height"))), bits(21.75f));

    // A run the cache refuses leaves the record as it was.
    g_fake.label_handle = 0;
    EXPECT_EQ(guest_request_label(rec, -1, 0, 7, name_key("PEN")), 0);
    EXPECT_EQ(record_get_i32(rec, -1, "handle"), 2049);
}

TEST_F(GuestServicesTest, FontsAndMeasuringResolveTheirNames) {
    EXPECT_EQ(guest_load_font(name_key("/assets/a.png"), 18), 7);
    EXPECT_EQ(guest_load_font(name_key("/not/registered"), 18), 0);
    // One entry only: the unregistered path was turned down without asking the resource layer.
    EXPECT_EQ(g_fake.log, std::vector<std::string>{"font /assets/a.png 18"});
    EXPECT_EQ(bits(guest_measure_text(7, name_key("BARN"))), bits(41.0f));
    set_buf("ab");
    // The same service takes a bound buffer where it took a constant before; two bytes give 2 *
    // 10.25 = 20.5.
    EXPECT_EQ(bits(guest_measure_text(7, name_key("buf"))), bits(20.5f));
    EXPECT_EQ(bits(guest_measure_text(7, name_key("nothing by this name"))), bits(0.0f));
}

TEST_F(GuestServicesTest, CopyTextMovesUnitsBetweenNamedBuffers) {
    struct Case {
        const char* what;
        std::string initial;  // "buf" before the copy
        const char* source;
        int32_t dst_offset, src_offset, n;
        std::string expected;  // first 6 bytes of "buf" after
    };
    const std::string a_to_f = "abcdef";
    // Source positions outside the text read as 0, and destination positions outside the buffer
    // are dropped one by one. From "PEN" at -2, four units are 0, 0, 'P', 'E'. Overlapping copies
    // must act as if the source were read first: a plain ascending loop would turn "abcdef" into
    // "aaaaef" instead of "aabcef". In the last case offset plus index passes INT32_MAX, so the
    // positions need wider arithmetic.
    const std::vector<Case> cases = {
        {"constant with its end passed", "xxxxxx", "PEN", 0, 1, 4, std::string("EN\0\0xx", 6)},
        {"constant before its start", "xxxxxx", "PEN", 0, -2, 4, std::string("\0\0PEx", 5) + "x"},
        {"overlap forwards", a_to_f, "buf", 1, 0, 3, "aabcef"},
        {"overlap backwards", a_to_f, "buf", 0, 1, 3, "bcddef"},
        {"missing source writes zeros", a_to_f, "no-such-buffer", 1, 0, 2, std::string("a\0\0def", 6)},
        {"negative destination skipped", a_to_f, "PEN", -1, 0, 3, "ENcdef"},
        {"nothing for n = 0", a_to_f, "PEN", 0, 0, 0, a_to_f},
        {"nothing for n < 0", a_to_f, "PEN", 0, 0, -5, a_to_f},
        {"past the capacity dropped", a_to_f, "PEN", 15, 0, 3, a_to_f},
        {"offsets at the i32 edge", a_to_f, "buf", INT32_MAX - 1, INT32_MAX - 1, 4, a_to_f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        set_buf(c.initial);
        guest_copy_text(name_key("buf"), c.dst_offset, name_key(c.source), c.src_offset, c.n);
        EXPECT_EQ(buf_bytes(6), c.expected);
        // The destination's length is the caller's.
        EXPECT_EQ(registry_i32(name_key("buf.length")), static_cast<int32_t>(c.initial.size()));
    }
    set_buf("");
    guest_copy_text(name_key("buf"), 15, name_key("PEN"), 0, 3);
    EXPECT_EQ(buf[15], 'P');  // only the unit that fits is stored

    // i32 sources and destinations; units keep their low byte in a u8 buffer.
    for (int i = 0; i < 8; ++i) ints[i] = 0x100 + 'a' + i;
    set_buf("");
    // Only elements 6 and 7 exist, 0x167 and 0x168; their low bytes are 'g' and 'h', and the two
    // units past the end become 0.
    guest_copy_text(name_key("buf"), 0, name_key("ints"), 6, 4);
    EXPECT_EQ(buf_bytes(4), std::string("gh\0\0", 4));
    set_buf("XYZ");
    // An i32 element is replaced whole, so ints[1] goes from 0x162 to plain 'X' and keeps no high
    // bits, while ints[0] before the offset stays as it was.
    guest_copy_text(name_key("ints"), 1, name_key("buf"), 0, 3);
    EXPECT_EQ(ints[0], 0x100 + 'a');
    EXPECT_EQ(ints[1], 'X');
    EXPECT_EQ(ints[3], 'Z');
}

TEST_F(GuestServicesTest, Utf8Validity) {
    struct Case {
        std::string bytes;
        int32_t expected;
    };
    // Most entries sit on either side of a limit, such as ED 9F BF against ED A0 80, so a range
    // check that is off by one fails here. An embedded NUL is an ordinary byte; that string needs
    // its explicit length, or the literal would end at the NUL.
    const std::vector<Case> cases = {
        {"", 1},
        {std::string("a\0b", 3), 1},
        {"\x7f", 1},
        {"\xC2\x80", 1},
        {"\xDF\xBF", 1},
        {"\xE0\xA0\x80", 1},         // U+0800
        {"\xED\x9F\xBF", 1},         // U+D7FF
        {"\xEE\x80\x80", 1},         // U+E000
        {"\xF0\x90\x80\x80", 1},     // U+10000
        {"\xF4\x8F\xBF\xBF", 1},     // U+10FFFF
        {"\xC0\x80", 0},             // overlong NUL
        {"\xC1\xBF", 0},
        {"\xE0\x9F\xBF", 0},         // overlong three-byte form
        {"\xED\xA0\x80", 0},         // surrogate U+D800
        {"\xED\xBF\xBF", 0},         // surrogate U+DFFF
        {"\xF0\x8F\xBF\xBF", 0},     // overlong four-byte form
        {"\xF4\x90\x80\x80", 0},     // above U+10FFFF
        {"\xF5\x80\x80\x80", 0},
        {"\xFF", 0},
        {"\x80", 0},                 // lone continuation byte
        {"\xC2", 0},                 // cut off by the end
        {"\xE2\x82", 0},
        {"\xF0\x90\x80", 0},
        {"\xC2\x41", 0},             // continuation byte missing
        {"\xE2\x82\x41", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.bytes));
        EXPECT_EQ(utf8_is_valid(reinterpret_cast<const uint8_t*>(c.bytes.data()), static_cast<int32_t>(c.bytes.size())),
                  c.expected);
    }
    // The span decides, not a terminator: a sequence cut by the length fails.
    const uint8_t euro[] = {0xE2, 0x82, 0xAC, 0x00};
    EXPECT_EQ(utf8_is_valid(euro, 3), 1);
    EXPECT_EQ(utf8_is_valid(euro, 2), 0);
}

TEST_F(GuestServicesTest, StoreAsciiBytesChecksEachByteInTurn) {
    const uint8_t good[] = {20, 'A', 126};
    const uint8_t bad[] = {'a', 'b', 19, 'c'};
    set_buf("zzzz");
    EXPECT_EQ(store_ascii_bytes(name_key("buf"), good, 3, 3), 3);
    // The literal is split because a hex escape takes as many hex digits as follow: "\x14A" would
    // be read as one escape. Byte 20 is 0x14 and 126 is '~'.
    EXPECT_EQ(buf_bytes(4), "\x14" "A~z");
    // Three bytes against a limit of two fail as a whole; the result is not a shortened count.
    EXPECT_EQ(store_ascii_bytes(name_key("buf"), good, 3, 2), -1);
    EXPECT_EQ(store_ascii_bytes(name_key("buf"), good, -1, 3), -1);
    set_buf("zzzz");
    // Byte 19 lies just under the lowest accepted value, 20. A caller that gets -1 must therefore
    // treat the buffer as partly overwritten.
    EXPECT_EQ(store_ascii_bytes(name_key("buf"), bad, 4, 4), -1);
    EXPECT_EQ(buf_bytes(4), "abzz");  // the bytes before the bad one are stored
    const uint8_t del[] = {127};
    EXPECT_EQ(store_ascii_bytes(name_key("buf"), del, 1, 1), -1);
    EXPECT_EQ(store_ascii_bytes(name_key("buf"), good, 0, 0), 0);
}

TEST_F(GuestServicesTest, PreferenceServicesResolveNamesAndNeverReadPastATextsEnd) {
    TempPrefFolder prefs;
    const NameKey app = name_key("woldrun");
    const NameKey key = name_key("k");

    // max 0 touches no file at all.
    EXPECT_EQ(guest_pref_read_text(app, key, name_key("buf"), 0), -1);
    EXPECT_EQ(prefs.entries(), std::vector<std::string>{});

    set_buf("HELLO");
    EXPECT_EQ(guest_pref_write_text(app, key, name_key("buf"), 5), 1);
    EXPECT_EQ(prefs.read("k.ascii"), "HELLO");
    // A length past the text's .length fails and leaves the file as it was.
    set_buf("WORLD");
    // The buffer has room for 16 bytes, so it is .length, 5 here, and not the capacity that rules
    // out 6.
    EXPECT_EQ(guest_pref_write_text(app, key, name_key("buf"), 6), 0);
    EXPECT_EQ(guest_pref_write_text(app, key, name_key("buf"), 1000), 0);
    EXPECT_EQ(guest_pref_write_text(app, key, name_key("buf"), -1), 0);
    EXPECT_EQ(prefs.read("k.ascii"), "HELLO");
    // A shorter length writes a prefix; a constant works as the text too.
    EXPECT_EQ(guest_pref_write_text(app, key, name_key("buf"), 3), 1);
    EXPECT_EQ(prefs.read("k.ascii"), "WOR");
    EXPECT_EQ(guest_pref_write_text(app, name_key("t"), name_key("PEN"), 3), 1);
    EXPECT_EQ(prefs.read("t.ascii"), "PEN");

    // Reading stores the bytes but leaves .length to the caller.
    set_buf("");
    EXPECT_EQ(guest_pref_read_text(app, key, name_key("buf"), 16), 3);
    EXPECT_EQ(buf_bytes(3), "WOR");
    EXPECT_EQ(registry_i32(name_key("buf.length")), 0);
    EXPECT_EQ(guest_pref_read_text(app, key, name_key("buf"), 2), -1);  // the file is longer

    // Integers and texts are kept in separate files, so key "t" can hold this value beside the
    // text "PEN" written above.
    EXPECT_EQ(guest_pref_write_int(app, name_key("t"), -42), 1);
    EXPECT_EQ(guest_pref_read_int(app, name_key("t"), 5), -42);

    // Names that resolve to nothing fail every service.
    const NameKey nobody = name_key("not a registered name");
    EXPECT_EQ(guest_pref_write_int(nobody, key, 1), 0);
    EXPECT_EQ(guest_pref_write_int(app, nobody, 1), 0);
    // Even with length 0 an unknown text is an error, not an empty text, so the stored file is not
    // emptied by mistake.
    EXPECT_EQ(guest_pref_write_text(app, key, nobody, 0), 0);
    // "t" does hold -42 for the real application name; the fallback 9 shows that the unknown name
    // was not ignored.
    EXPECT_EQ(guest_pref_read_int(nobody, name_key("t"), 9), 9);
    EXPECT_EQ(guest_pref_read_text(app, nobody, name_key("buf"), 16), -1);
    EXPECT_FALSE(prefs.has_temp_file());
}

}  // namespace
