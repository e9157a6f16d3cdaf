/*
 * Checks the draw-command writer by calling it and then reading back the raw words, floats and
 * bytes it leaves in the shared command buffers. Positions are written as literal indices, so a
 * change of buffer layout breaks these tests. The fixture opens a frame before each test; draws
 * add records and order entries to it, sprite runs go through begin, add and then commit or abort,
 * and ending the frame either marks it complete or empties it. The header counters are shared
 * state, and several tests preset one to reach a limit without thousands of calls.
 */
#include "guest_runtime/writer/command_writer.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <string>
#include <vector>

#include "gfx/contract/render_contract.h"
#include "guest_runtime/bind.h"
#include "guest_runtime/state_globals.h"
#include "host/guest_api/registry_api.h"
#include "host/registry.h"

namespace {

int32_t word(int32_t w) { return gfx_cmd_i32[w]; }
// Floats are compared as bit patterns, so 0 and -0 count as different and a NaN can equal itself.
uint32_t bits(float f) { return std::bit_cast<uint32_t>(f); }

// A text buffer larger than the writer's cut for one command.
struct LongText {
    NameKey key = name_key("test.long_text");
    std::vector<uint8_t> bytes = std::vector<uint8_t>(4096, 'q');
    int32_t length = 0;
    int32_t max_length = 4096;
    // Registers the addresses of the members, not their values: a test can change length
    // afterwards and the next draw sees it without binding again. The object therefore has to stay
    // alive and in place while its key is drawn.
    void bind(int32_t n) {
        length = n;
        bind_u8_array(key, 0, bytes.data(), max_length);
        bind_i32_scalar(name_key_continue(key, ".length"), &length);
        bind_i32_scalar(name_key_continue(key, ".max_length"), &max_length);
    }
};

class CommandWriterTest : public ::testing::Test {
protected:
    // The globals are bound after the registry reset, because the reset would drop the bindings
    // again. The frame opened at the end stays open, so a test that wants another fresh frame must
    // first clear gfx_frame_construction_active; otherwise its begin counts as nested and spoils
    // the frame.
    void SetUp() override {
        registry_reset();
        state_globals_reset();
        bind_globals();
        gfx_frame_begin();
    }
    void TearDown() override { registry_reset(); }

    static void lines(int32_t n) {
        for (int32_t i = 0; i < n; ++i) gfx_draw_line(1, 2, 3, 4, 0.5f, 0.5f, 0.5f, 1);
    }
    static void rects(int32_t n) {
        for (int32_t i = 0; i < n; ++i) gfx_draw_rect(1, 2, 3, 4, 0.5f, 0.5f, 0.5f, 1);
    }
    // Adds an instance whose values are all acceptable, so the result depends only on the token
    // and on the room left in the run.
    static int32_t add(int32_t token) {
        return gfx_sprite_writer_add(token, 7, -1, 0, 0, 0, 10, 10, 0, 0, 0, 0, 0, 0, 1, 1, 0);
    }
};

TEST_F(CommandWriterTest, BeginWritesAnEmptyFrameAndKeepsHostWords) {
    // Each header word gets its own value first, so a word that begin fails to clear shows up, and
    // so does a host word that it moves or overwrites.
    for (int32_t w = 0; w < GFX_HEADER_WORDS; ++w) gfx_cmd_i32[w] = 1000 + w;
    gfx_frame_construction_active = 0;
    gfx_frame_begin();
    for (int32_t w = 0; w < GFX_HEADER_WORDS; ++w) {
        int32_t expected = 0;
        if (w == GFX_HDR_MAGIC) expected = 0x47584631;
        if (w == GFX_HDR_VERSION) expected = 8;
        // Words 10 to 21, 26 and 31 belong to the host and must survive a begin: word 12, for
        // example, still reads 1012, while word 9 is back to 0.
        if ((w >= 10 && w <= 21) || w == 26 || w == 31) expected = 1000 + w;
        EXPECT_EQ(word(w), expected) << "word " << w;
    }
    EXPECT_EQ(gfx_frame_construction_active, 1);
}

TEST_F(CommandWriterTest, LinesAndRectanglesShareThePoolFromBothEnds) {
    gfx_draw_line(1.5f, 2.5f, 3.5f, 4.5f, 0.25f, 0.5f, 0.75f, 1.0f);
    gfx_draw_rect(10, 20, 30, 40, 1, 0, 0, 0.5f);
    const float line[8] = {1.5f, 2.5f, 3.5f, 4.5f, 0.25f, 0.5f, 0.75f, 1.0f};
    const float rect[8] = {10, 20, 30, 40, 1, 0, 0, 0.5f};
    for (int32_t i = 0; i < 8; ++i) {
        EXPECT_EQ(bits(gfx_cmd_f32[4 + i]), bits(line[i]));
        EXPECT_EQ(bits(gfx_cmd_f32[79996 + i]), bits(rect[i]));
    }
    EXPECT_EQ(word(GFX_HDR_ORDER_COUNT), 2);
    // An order entry packs kind * 16384 + index, in drawing order. Lines are kind 1 and rectangles
    // kind 4, each with its own index from 0, so the rectangle is index 0 although it was drawn
    // second.
    EXPECT_EQ(gfx_cmd_i32[51232], 1 * 16384 + 0);
    EXPECT_EQ(gfx_cmd_i32[51233], 4 * 16384 + 0);
}

TEST_F(CommandWriterTest, PoolCapacityDropsAreCounted) {
    struct Case {
        int32_t lines_before, rects_before;
        bool draw_line;  // else a rectangle
        int32_t lines_after, rects_after, lines_dropped, rects_dropped;
    };
    const Case cases[] = {
        {9999, 0, false, 9999, 1, 0, 0},  // the last slot still takes a rectangle
        {9999, 1, true, 9999, 1, 1, 0},   // the pool is full
        {0, 10000, true, 0, 10000, 1, 0},
        {0, 10000, false, 0, 10000, 0, 1},
        {5000, 4999, true, 5001, 4999, 0, 0},
    };
    // Each case needs a frame of its own, since the drop counters add up within a frame. The final
    // draw is the one under test; the draws before it all fit.
    for (const Case& c : cases) {
        gfx_frame_construction_active = 0;
        gfx_frame_begin();
        lines(c.lines_before);
        rects(c.rects_before);
        if (c.draw_line) lines(1); else rects(1);
        EXPECT_EQ(word(GFX_HDR_LINE_COUNT), c.lines_after);
        EXPECT_EQ(word(GFX_HDR_RECT_COUNT), c.rects_after);
        EXPECT_EQ(word(GFX_HDR_LINES_DROPPED), c.lines_dropped);
        EXPECT_EQ(word(GFX_HDR_RECTS_DROPPED), c.rects_dropped);
        // A primitive that finds the pool full gets no order entry either, so the list never
        // points at a record that was not stored. With 5001 lines and 4999 rectangles the count is
        // 10,000.
        EXPECT_EQ(word(GFX_HDR_ORDER_COUNT), c.lines_after + c.rects_after);
        EXPECT_EQ(word(GFX_HDR_ORDER_DROPPED), 0);
    }
}

TEST_F(CommandWriterTest, AFullOrderListDropsInBothCounters) {
    // Presetting the count leaves exactly one free entry. The first line takes it, and the line,
    // rectangle and label after it each raise their own drop counter as well as the shared order
    // one, giving 1, 1, 1 and 3. Their record counts must not move.
    gfx_cmd_i32[GFX_HDR_ORDER_COUNT] = GFX_MAX_ORDER - 1;
    lines(1);
    EXPECT_EQ(word(GFX_HDR_LINE_COUNT), 1);
    lines(1);
    rects(1);
    gfx_draw_label(1, 5, 0, 0, 1, 1, 1, 1);
    EXPECT_EQ(word(GFX_HDR_LINE_COUNT), 1);
    EXPECT_EQ(word(GFX_HDR_RECT_COUNT), 0);
    EXPECT_EQ(word(GFX_HDR_TEXT_COUNT), 0);
    EXPECT_EQ(word(GFX_HDR_LINES_DROPPED), 1);
    EXPECT_EQ(word(GFX_HDR_RECTS_DROPPED), 1);
    EXPECT_EQ(word(GFX_HDR_TEXTS_DROPPED), 1);
    EXPECT_EQ(word(GFX_HDR_ORDER_DROPPED), 3);
    EXPECT_EQ(word(GFX_HDR_ORDER_COUNT), GFX_MAX_ORDER);
}

TEST_F(CommandWriterTest, TextsAreCutAndPlacedWithTheirTerminator) {
    LongText text;
    text.bind(1500);
    // A nonzero byte is planted where the terminator belongs, so the later check for 0 proves that
    // the writer stored it.
    gfx_cmd_u8[1024] = 0x55;
    gfx_draw_text(3, text.key, 5, 6, 1, 1, 1, 1);
    EXPECT_EQ(word(GFX_HDR_TEXT_COUNT), 1);
    // The 1500 bytes are cut to 1024, and the terminator makes 1025 bytes used. The record's three
    // words are font, byte offset and length, here 3, 0 and 1024; the length leaves the terminator
    // out.
    EXPECT_EQ(word(GFX_HDR_TEXT_BYTES), 1025);
    EXPECT_EQ(gfx_cmd_i32[12320], 3);
    EXPECT_EQ(gfx_cmd_i32[12321], 0);
    EXPECT_EQ(gfx_cmd_i32[12322], 1024);
    EXPECT_EQ(gfx_cmd_u8[1024], 0);
    for (int32_t i = 0; i < 1024; ++i) ASSERT_EQ(gfx_cmd_u8[i], 'q') << i;
    EXPECT_EQ(bits(gfx_cmd_f32[133252]), bits(5.0f));
    EXPECT_EQ(gfx_cmd_i32[51232], 3 * 16384 + 0);

    text.length = 10;
    gfx_draw_text(3, text.key, 0, 0, 1, 1, 1, 1);
    // Text records are three words apart, so record 1 has its offset at 12320 + 3 + 1. It starts
    // at 1025, just past the first terminator, and its 10 bytes plus terminator move the total to
    // 1036.
    EXPECT_EQ(gfx_cmd_i32[12324], 1025);
    EXPECT_EQ(gfx_cmd_i32[12325], 10);
    EXPECT_EQ(word(GFX_HDR_TEXT_BYTES), 1036);

    // A string constant is placed whole, after the texts before it.
    const NameKey pen = name_key("PEN");
    register_string(pen, "PEN");
    gfx_draw_text(3, pen, 0, 0, 1, 1, 1, 1);
    EXPECT_EQ(gfx_cmd_i32[12327], 1036);
    EXPECT_EQ(gfx_cmd_i32[12328], 3);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&gfx_cmd_u8[1036]), 4), std::string("PEN\0", 4));
    EXPECT_EQ(word(GFX_HDR_TEXT_BYTES), 1040);
}

TEST_F(CommandWriterTest, TextBytesFitUpToTheLastByte) {
    LongText text;
    text.bind(10);
    struct Case {
        int32_t bytes_before;
        int32_t texts_after, bytes_after, dropped;
    };
    // The ten bytes and their terminator need 11. From 65,525 they end exactly at the capacity of
    // 65,536; from 65,526 they would pass it by one, so the whole text is dropped and the byte
    // count stays as it was.
    const Case cases[] = {
        {65525, 1, 65536, 0},  // the NUL lands on byte 65,535
        {65526, 0, 65526, 1},
        {-4, 1, 11, 0},        // a negative byte count starts at 0
    };
    for (const Case& c : cases) {
        gfx_frame_construction_active = 0;
        gfx_frame_begin();
        gfx_cmd_i32[GFX_HDR_TEXT_BYTES] = c.bytes_before;
        gfx_draw_text(1, text.key, 0, 0, 1, 1, 1, 1);
        EXPECT_EQ(word(GFX_HDR_TEXT_COUNT), c.texts_after) << c.bytes_before;
        EXPECT_EQ(word(GFX_HDR_TEXT_BYTES), c.bytes_after) << c.bytes_before;
        EXPECT_EQ(word(GFX_HDR_TEXTS_DROPPED), c.dropped) << c.bytes_before;
        EXPECT_EQ(word(GFX_HDR_ORDER_COUNT), c.texts_after) << c.bytes_before;
    }
}

TEST_F(CommandWriterTest, LabelsAndTheirRefusals) {
    gfx_draw_label(2, 9, 1, 2, 1, 1, 1, 1);
    EXPECT_EQ(gfx_cmd_i32[12320], 2);
    // A label uses the same record as a text but stores its handle negated in the offset word,
    // with length 0. Real offsets are never negative, so the sign tells the two apart, and no text
    // bytes are used.
    EXPECT_EQ(gfx_cmd_i32[12321], -9);
    EXPECT_EQ(gfx_cmd_i32[12322], 0);
    EXPECT_EQ(word(GFX_HDR_TEXT_BYTES), 0);

    gfx_draw_label(2, 0, 1, 2, 1, 1, 1, 1);  // no label: a drop, no order entry
    EXPECT_EQ(word(GFX_HDR_TEXTS_DROPPED), 1);
    EXPECT_EQ(word(GFX_HDR_ORDER_COUNT), 1);

    gfx_cmd_i32[GFX_HDR_TEXT_COUNT] = GFX_MAX_TEXTS;
    gfx_draw_label(2, 9, 1, 2, 1, 1, 1, 1);
    EXPECT_EQ(word(GFX_HDR_TEXTS_DROPPED), 2);
    EXPECT_EQ(word(GFX_HDR_TEXT_COUNT), GFX_MAX_TEXTS);
}

TEST_F(CommandWriterTest, LabelRecordsDrawOnlyWithFontAndHandle) {
    const NameKey record = name_key("app.resources.hud_time_label");
    struct Case {
        int32_t font, handle, texts;
    };
    // Both the font and the handle have to be positive. Either one at 0, or both negative, means
    // there is no label to draw, which is skipped silently, unlike the direct label call with
    // handle 0, which counts a drop.
    const Case cases[] = {{4, 11, 1}, {0, 11, 0}, {4, 0, 0}, {-1, -1, 0}};
    for (const Case& c : cases) {
        gfx_frame_construction_active = 0;
        gfx_frame_begin();
        app_resources_hud_time_label_font = c.font;
        app_resources_hud_time_label_handle = c.handle;
        gfx_draw_label_record(record, -1, 0, 1, 2, 1, 1, 1, 1);
        EXPECT_EQ(word(GFX_HDR_TEXT_COUNT), c.texts);
        EXPECT_EQ(word(GFX_HDR_TEXTS_DROPPED), 0);  // a missing label is not counted
    }
    // Only the first case stores a record. The later begins reset the header but not the record
    // area, so its words are still readable here, and the refused draws have not overwritten them.
    EXPECT_EQ(gfx_cmd_i32[12320], 4);
    EXPECT_EQ(gfx_cmd_i32[12321], -11);
}

TEST_F(CommandWriterTest, RunBeginRefusalsCountCapacities) {
    const int32_t token = gfx_sprite_writer_begin(5, -1, 0, 0, 0, 0, 0);
    EXPECT_GT(token, 0);
    struct Case {
        int32_t capacity, clip, material, flags;
        int32_t refused_instances, refused_begins;
    };
    // The first run is still open here. A capacity of 0 or less asks for nothing and is refused
    // without counting; a real request adds its whole capacity to the refused instances and 1 to
    // the refused begins.
    const Case cases[] = {
        {0, -1, 0, 0, 0, 0},   // capacity 0 counts nothing
        {-3, -1, 0, 0, 0, 0},
        {5, -1, 0, 0, 5, 1},   // a run is already open
    };
    for (const Case& c : cases) {
        const int32_t before6 = word(GFX_HDR_INSTANCES_REFUSED);
        const int32_t before30 = word(GFX_HDR_RUN_BEGINS_REFUSED);
        EXPECT_EQ(gfx_sprite_writer_begin(c.capacity, c.clip, c.material, 0, 0, 0, c.flags), 0);
        EXPECT_EQ(word(GFX_HDR_INSTANCES_REFUSED) - before6, c.refused_instances);
        EXPECT_EQ(word(GFX_HDR_RUN_BEGINS_REFUSED) - before30, c.refused_begins);
    }
    // The open run has to go first, or the cases below would be refused for that reason and not
    // for their own bad argument.
    EXPECT_EQ(gfx_sprite_writer_abort(token), 1);
    const Case closed[] = {
        {4097, -1, 0, 0, 4097, 1},
        {2, -2, 0, 0, 2, 1},
        {2, -1, 1, 0, 2, 1},
        {2, -1, 0, 8, 2, 1},
    };
    for (const Case& c : closed) {
        const int32_t before6 = word(GFX_HDR_INSTANCES_REFUSED);
        const int32_t before30 = word(GFX_HDR_RUN_BEGINS_REFUSED);
        EXPECT_EQ(gfx_sprite_writer_begin(c.capacity, c.clip, c.material, 0, 0, 0, c.flags), 0);
        EXPECT_EQ(word(GFX_HDR_INSTANCES_REFUSED) - before6, c.refused_instances);
        EXPECT_EQ(word(GFX_HDR_RUN_BEGINS_REFUSED) - before30, c.refused_begins);
    }
    // With 4090 instances stored, a run of 7 would reach 4097 and is refused, while 6 ends exactly
    // at 4096. The room is checked at begin, for the full capacity asked for.
    gfx_cmd_i32[GFX_HDR_INSTANCE_COUNT] = 4090;
    EXPECT_EQ(gfx_sprite_writer_begin(7, -1, 0, 0, 0, 0, 0), 0);
    EXPECT_GT(gfx_sprite_writer_begin(6, -1, 0, 0, 0, 0, 0), 0);
}

TEST_F(CommandWriterTest, AddRefusesMalformedInstances) {
    const float nan = std::bit_cast<float>(0x7FC00000u);
    struct Case {
        const char* what;
        int32_t handle, reserved;
        float w, h, sx, sy, sw, sh, scx, scy, rotation;
        int32_t result;
    };
    // A source size of 0 by 0 is accepted, but one zero side beside a positive one is not. Scales
    // may be negative, which mirrors, but not 0. A NaN width gets through because ordered
    // comparisons with NaN are false, so a test for w <= 0 does not catch it.
    const Case cases[] = {
        {"plain", 7, 0, 10, 10, 0, 0, 0, 0, 1, 1, 0, 1},
        {"mirrored, rotated NaN", 7, 0, 10, 10, 0, 0, 4, 4, -1, 1, nan, 1},
        {"handle 0", 0, 0, 10, 10, 0, 0, 0, 0, 1, 1, 0, 0},
        {"reserved", 7, 1, 10, 10, 0, 0, 0, 0, 1, 1, 0, 0},
        {"w 0", 7, 0, 0, 10, 0, 0, 0, 0, 1, 1, 0, 0},
        {"h negative", 7, 0, 10, -1, 0, 0, 0, 0, 1, 1, 0, 0},
        {"source x negative", 7, 0, 10, 10, -1, 0, 4, 4, 1, 1, 0, 0},
        {"source w only", 7, 0, 10, 10, 0, 0, 4, 0, 1, 1, 0, 0},
        {"source h only", 7, 0, 10, 10, 0, 0, 0, 4, 1, 1, 0, 0},
        {"scale y 0", 7, 0, 10, 10, 0, 0, 0, 0, 1, 0, 0, 0},
        {"w NaN passes", 7, 0, nan, 10, 0, 0, 0, 0, 1, 1, 0, 1},
    };
    for (const Case& c : cases) {
        const int32_t token = gfx_sprite_writer_begin(1, -1, 0, 0, 0, 0, 0);
        ASSERT_GT(token, 0);
        EXPECT_EQ(gfx_sprite_writer_add(token, c.handle, -1, c.reserved, 0, 0, c.w, c.h, c.sx, c.sy,
                                        c.sw, c.sh, 0, 0, c.scx, c.scy, c.rotation),
                  c.result)
            << c.what;
        // A refused instance must not use up a slot, so the written count stays 0 and the run
        // remains open for the abort that follows.
        EXPECT_EQ(gfx_sprite_writer_written, c.result) << c.what;
        EXPECT_EQ(gfx_sprite_writer_abort(token), 1);
    }
    const int32_t token = gfx_sprite_writer_begin(1, -1, 0, 0, 0, 0, 0);
    EXPECT_EQ(add(token + 1), 0);  // not the open token
    EXPECT_EQ(add(token), 1);
    EXPECT_EQ(add(token), 0);      // beyond the capacity
    EXPECT_EQ(gfx_sprite_writer_abort(token), 1);
    EXPECT_EQ(add(token), 0);      // an old token never matches
}

TEST_F(CommandWriterTest, CommitWritesTheRunOfTheCountGiven) {
    const int32_t token = gfx_sprite_writer_begin(5, 3, 0, 0, 0, 0, 0);
    for (int32_t i = 0; i < 5; ++i) {
        ASSERT_EQ(gfx_sprite_writer_add(token, 100 + i, 0x11223344, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9,
                                        10, 11, 12, 13),
                  1);
    }
    // A commit for more instances than were added fails but leaves the run open, so the same token
    // can still commit a valid count on the next line.
    EXPECT_EQ(gfx_sprite_writer_commit(token, 6), 0);  // more than were added
    EXPECT_EQ(gfx_sprite_writer_commit(token, 3), 1);
    EXPECT_EQ(word(GFX_HDR_INSTANCE_COUNT), 3);
    EXPECT_EQ(word(GFX_HDR_RUN_COUNT), 1);
    // The run record starts with first instance, count and clip. Three of the five added instances
    // are kept, so the count is 3, and the clip value 3 comes from begin.
    const int32_t run[8] = {0, 3, 3, 0, 0, 0, 0, 0};
    for (int32_t i = 0; i < 8; ++i) EXPECT_EQ(gfx_cmd_i32[18464 + i], run[i]);
    EXPECT_EQ(gfx_cmd_i32[51232], 32768);
    // Each instance has three integer words from 32 and thirteen floats from 80004. For instance 2
    // that gives words from 38 and floats from 80030, where the values 1 to 13 must appear in
    // argument order.
    EXPECT_EQ(gfx_cmd_i32[32 + 3 * 2], 102);
    EXPECT_EQ(gfx_cmd_i32[32 + 3 * 2 + 1], 0x11223344);
    for (int32_t i = 0; i < 13; ++i) {
        EXPECT_EQ(bits(gfx_cmd_f32[80004 + 13 * 2 + i]), bits(static_cast<float>(i + 1)));
    }
    EXPECT_EQ(gfx_sprite_writer_token, 0);

    // The next run starts after the committed instances.
    const int32_t second = gfx_sprite_writer_begin(2, -1, 0, 0, 0, 0, 0);
    EXPECT_EQ(second, token + 1);
    // The two instances left out of the commit are given back: the next run begins at 3, not at 5.
    EXPECT_EQ(gfx_sprite_writer_start, 3);
    EXPECT_EQ(add(second), 1);
    EXPECT_EQ(gfx_sprite_writer_commit(second, 0), 1);  // closes, appends nothing
    EXPECT_EQ(word(GFX_HDR_RUN_COUNT), 1);
    EXPECT_EQ(word(GFX_HDR_ORDER_COUNT), 1);
    EXPECT_EQ(word(GFX_HDR_INSTANCE_COUNT), 3);
    EXPECT_EQ(gfx_frame_end(0), 0);
    EXPECT_EQ(word(GFX_HDR_FLAGS), GFX_FRAME_COMPLETE);
}

TEST_F(CommandWriterTest, ACommitThatFindsTheOrderListFullDiscardsTheFrame) {
    const int32_t token = gfx_sprite_writer_begin(1, -1, 0, 0, 0, 0, 0);
    ASSERT_EQ(add(token), 1);
    gfx_cmd_i32[GFX_HDR_ORDER_COUNT] = GFX_MAX_ORDER - 1;
    lines(1);  // takes the last entry while the run is open
    // The room in the order list is checked at commit, not reserved at begin. The failed commit
    // keeps the token, so ending the frame finds an open run and empties the frame, although the
    // return value still echoes the code 0.
    EXPECT_EQ(gfx_sprite_writer_commit(token, 1), 0);
    EXPECT_EQ(gfx_sprite_writer_token, token);
    EXPECT_EQ(gfx_frame_end(0), 0);
    EXPECT_EQ(word(GFX_HDR_FLAGS), 0);
    EXPECT_EQ(word(GFX_HDR_LINE_COUNT), 0);
    EXPECT_EQ(word(GFX_HDR_ORDER_COUNT), 0);
    EXPECT_EQ(gfx_sprite_writer_token, 0);
}

TEST_F(CommandWriterTest, BadFramesEndEmptyAndIncomplete) {
    struct Case {
        const char* what;
        bool begin, nested, open_run;
        int32_t code, result, flags;
    };
    const Case cases[] = {
        {"good", true, false, false, 0, 0, GFX_FRAME_COMPLETE},
        {"render code", true, false, false, 3, 3, 0},
        {"nested begin", true, true, false, 0, 0, 0},
        {"open run", true, false, true, 0, 0, 0},
        {"no begin", false, false, false, 0, 0, 0},
        {"no begin, code", false, false, false, -2, -2, 0},
    };
    for (const Case& c : cases) {
        // A full reset closes the frame opened by SetUp, which the cases without a begin depend
        // on.
        registry_reset();
        state_globals_reset();
        bind_globals();
        if (c.begin) gfx_frame_begin();
        lines(2);
        if (c.nested) gfx_frame_begin();
        if (c.open_run) add(gfx_sprite_writer_begin(1, -1, 0, 0, 0, 0, 0));
        // The result is the caller's code in each case, so it does not tell whether the frame was
        // good; only the flags word does. A bad frame still carries magic and version, with its
        // counts at zero.
        EXPECT_EQ(gfx_frame_end(c.code), c.result) << c.what;
        EXPECT_EQ(word(GFX_HDR_FLAGS), c.flags) << c.what;
        EXPECT_EQ(word(GFX_HDR_MAGIC), GFX_CONTRACT_MAGIC) << c.what;
        EXPECT_EQ(word(GFX_HDR_VERSION), 8) << c.what;
        EXPECT_EQ(word(GFX_HDR_LINE_COUNT), c.flags != 0 ? 2 : 0) << c.what;
        EXPECT_EQ(gfx_frame_construction_active, 0) << c.what;
        EXPECT_EQ(gfx_sprite_writer_token, 0) << c.what;
    }
}

TEST_F(CommandWriterTest, SingleSprites) {
    // Each call makes a run of one instance. The origin is half the size, 15 and 20 for 30 by 40,
    // and alpha is clamped into the low byte of a white colour: 300 becomes 255, so the word is
    // -1, and -5 becomes 0.
    gfx_draw_sprite_centered(9, 10, 20, 30, 40, 90, 300);
    gfx_draw_sprite_centered(9, 10, 20, 30, 40, -45, -5);
    EXPECT_EQ(word(GFX_HDR_RUN_COUNT), 2);
    EXPECT_EQ(word(GFX_HDR_INSTANCE_COUNT), 2);
    EXPECT_EQ(gfx_cmd_i32[32 + 1], -1);
    EXPECT_EQ(static_cast<uint32_t>(gfx_cmd_i32[35 + 1]), 0xFFFFFF00u);
    const float expected[13] = {10, 20, 30, 40, 0, 0, 0, 0, 15, 20, 1, 1, 90};
    for (int32_t i = 0; i < 13; ++i) EXPECT_EQ(bits(gfx_cmd_f32[80004 + i]), bits(expected[i]));
    EXPECT_EQ(bits(gfx_cmd_f32[80004 + 13 + 12]), bits(-45.0f));
    const int32_t run1[8] = {1, 1, -1, 0, 0, 0, 0, 0};
    for (int32_t i = 0; i < 8; ++i) EXPECT_EQ(gfx_cmd_i32[18464 + 8 + i], run1[i]);

    // A sprite the add refuses leaves nothing and counts nothing.
    gfx_draw_sprite(0, 0, 0, 10, 10, 0, 0, 0, 0, 0, 0, 1, 1, 0, -1);
    // Begin succeeds here and add refuses handle 0, so the run is closed without a record and
    // neither refusal counter moves.
    EXPECT_EQ(word(GFX_HDR_RUN_COUNT), 2);
    EXPECT_EQ(word(GFX_HDR_INSTANCES_REFUSED), 0);
    EXPECT_EQ(gfx_sprite_writer_token, 0);
    // A sprite drawn while a run is open is a refused begin.
    const int32_t token = gfx_sprite_writer_begin(3, -1, 0, 0, 0, 0, 0);
    gfx_draw_sprite(9, 0, 0, 10, 10, 0, 0, 0, 0, 0, 0, 1, 1, 0, -1);
    EXPECT_EQ(word(GFX_HDR_INSTANCES_REFUSED), 1);
    EXPECT_EQ(word(GFX_HDR_RUN_BEGINS_REFUSED), 1);
    EXPECT_EQ(gfx_sprite_writer_token, token);
}

TEST_F(CommandWriterTest, RecordWritersKeepTheirToken) {
    const NameKey sheep = name_key("sheep_sprite_writer");
    const NameKey hud = name_key("hud_digit_sprite_writer");
    EXPECT_EQ(sprite_writer_begin(sheep, -1, 0, 2, -1, 0, 0, 0, 0, 0), 1);
    EXPECT_EQ(sheep_sprite_writer_token, gfx_sprite_writer_token);
    // Only one run can be open across all records. The second record's begin fails and leaves its
    // token at 0, so its later add and commit fail too and cannot touch the first record's run.
    EXPECT_EQ(sprite_writer_begin(hud, -1, 0, 2, -1, 0, 0, 0, 0, 0), 0);
    EXPECT_EQ(hud_digit_sprite_writer_token, 0);
    EXPECT_EQ(sprite_writer_add(sheep, -1, 0, 5, -1, 0, 0, 0, 8, 8, 0, 0, 0, 0, 4, 4, 1, 1, 0), 1);
    EXPECT_EQ(sprite_writer_add(hud, -1, 0, 5, -1, 0, 0, 0, 8, 8, 0, 0, 0, 0, 4, 4, 1, 1, 0), 0);
    EXPECT_EQ(sprite_writer_commit(hud, -1, 0, 1), 0);
    EXPECT_EQ(sprite_writer_commit(sheep, -1, 0, 2), 0);  // only one was added
    // The token is cleared by a successful commit, not by a failed one, so the caller can try
    // again with a count that fits.
    EXPECT_NE(sheep_sprite_writer_token, 0);
    EXPECT_EQ(sprite_writer_commit(sheep, -1, 0, 1), 1);
    EXPECT_EQ(sheep_sprite_writer_token, 0);
    EXPECT_EQ(word(GFX_HDR_RUN_COUNT), 1);

    EXPECT_EQ(sprite_writer_begin(hud, -1, 0, 2, -1, 0, 0, 0, 0, 0), 1);
    EXPECT_EQ(sprite_writer_abort(hud, -1, 0), 1);
    EXPECT_EQ(hud_digit_sprite_writer_token, 0);
    EXPECT_EQ(sprite_writer_abort(hud, -1, 0), 0);
}

TEST_F(CommandWriterTest, FrameResetsCountGenerationsAndWrap) {
    // Both counters start at the largest int32, where adding 1 would overflow. They go on at 1,
    // skipping 0, because 0 stands for a refused begin or no open run.
    gfx_sprite_writer_frame_generation = 2147483647;
    gfx_sprite_writer_next_token = 2147483647;
    gfx_reset_frame_header();
    EXPECT_EQ(gfx_sprite_writer_frame_generation, 1);
    EXPECT_EQ(gfx_sprite_writer_begin(1, -1, 0, 0, 0, 0, 0), 1);
}

}  // namespace
