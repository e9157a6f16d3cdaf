/*
 * Builds the HUD's fallback line drawings once and replays them as line commands.
 * init_hud_line_tables writes the panel directly in screen coordinates and sends the icons through
 * fill_icon, which scales and shifts their segments into the same record form. draw_line_table can
 * then treat the tables alike, with no arithmetic on coordinates while drawing. The tables are
 * shared global arrays, so they must be filled before the first draw, and both writing and reading
 * check the capacity.
 */
#include "game/drawing/hud_lines.h"

#include "guest_runtime/state_globals.h"
#include "guest_runtime/writer/command_writer.h"

namespace {

// A segment of an icon in icon units.
struct Segment {
    float x1, y1, x2, y2;
};

// Origin on screen, scale from icon units to pixels, and one colour for all segments of the icon.
struct Icon {
    float ox, oy, s;
    float r, g, b, a;
};

// The first segment, (2, 8) to (4, 4), lands at (52.5 + 2 * 1.5, 30.25 + 8 * 1.5) = (55.5, 42.25)
// and ends at (58.5, 36.25).
constexpr Icon kLevelIcon = {52.5f, 30.25f, 1.5f, 0.76f, 0.78f, 0.67f, 0.82f};
// A sheep: body outline, head, ear and eye, and two legs.
constexpr Segment kLevelSegments[kHudLevelIconLineCount] = {
    {2, 8, 4, 4},     {4, 4, 7, 2},     {7, 2, 10, 3},    {10, 3, 13, 1},   {13, 1, 17, 2},   {17, 2, 20, 4},
    {20, 4, 21, 8},   {21, 8, 20, 11},  {20, 11, 17, 13}, {17, 13, 6, 13},  {6, 13, 3, 11},   {3, 11, 2, 8},
    {3, 7, 0, 5},     {0, 5, 2, 9},     {19, 5, 22, 4},   {22, 4, 26, 6},   {26, 6, 26, 10},  {26, 10, 23, 12},
    {23, 12, 20, 10}, {20, 10, 19, 5},  {22, 5, 25, 3},   {25, 3, 26, 5},   {23, 7, 24, 7},   {8, 13, 7, 17},
    {7, 17, 10, 17},  {17, 13, 18, 17}, {18, 17, 21, 17},
};

constexpr Icon kTimeIcon = {765.5f, 26.5f, 1.65f, 0.76f, 0.78f, 0.67f, 0.82f};
// A clock: an octagon and two hands.
constexpr Segment kTimeSegments[kHudTimeIconLineCount] = {
    {7, 0, 13, 0},   {13, 0, 19, 6}, {19, 6, 19, 13}, {19, 13, 13, 19}, {13, 19, 7, 19},
    {7, 19, 1, 13},  {1, 13, 1, 6},  {1, 6, 7, 0},    {10, 9, 10, 4},   {10, 9, 15, 12},
};

constexpr Icon kStressIcon = {1119.6f, 25.6f, 1.45f, 0.88f, 0.7f, 0.36f, 0.84f};
// An octagon around a zigzag.
constexpr Segment kStressSegments[kHudStressIconLineCount] = {
    {7, 1, 17, 1},   {17, 1, 23, 7},  {23, 7, 23, 17},  {23, 17, 17, 23}, {17, 23, 7, 23},  {7, 23, 1, 17},
    {1, 17, 1, 7},   {1, 7, 7, 1},    {4, 13, 8, 9},    {8, 9, 12, 16},   {12, 16, 16, 11}, {16, 11, 20, 13},
};

// N is deduced from the segment array, so the records written match the count constant that sizes
// the array and that draw_hud passes to draw_line_table.
template <int32_t N>
void fill_icon(LineTable table, const Icon& icon, const Segment (&segments)[N]) {
    for (int32_t i = 0; i < N; ++i) {
        const Segment& s = segments[i];
        set_scaled_line_record(table, i, icon.ox, icon.oy, icon.s, s.x1, s.y1, s.x2, s.y2, icon.r, icon.g, icon.b,
                               icon.a);
    }
}

// The whole record must fit, not just its first float: with a capacity of 64, index 7 ends exactly
// at 64 and index 8 is refused. The product is taken in 64 bits so that a huge index cannot wrap
// round and pass.
bool record_fits(LineTable table, int32_t index) {
    return index >= 0 && static_cast<int64_t>(index) * kLineRecordFloats + kLineRecordFloats <= table.capacity;
}

}  // namespace

LineTable hud_panel_line_table() { return {hud_panel_lines, kv_capacity::hud_panel_lines}; }
LineTable hud_level_icon_table() { return {hud_level_fallback_lines, kv_capacity::hud_level_fallback_lines}; }
LineTable hud_time_icon_table() { return {hud_time_fallback_lines, kv_capacity::hud_time_fallback_lines}; }
LineTable hud_stress_icon_table() { return {hud_stress_fallback_lines, kv_capacity::hud_stress_fallback_lines}; }

void set_line_record(LineTable table, int32_t index, float x1, float y1, float x2, float y2, float r, float g,
                     float b, float a) {
    // Checked before the address is formed, so a bad index stops the game instead of overwriting
    // neighbouring state.
    if (!record_fits(table, index)) __builtin_trap();
    float* const v = &table.floats[kLineRecordFloats * index];
    v[0] = x1;
    v[1] = y1;
    v[2] = x2;
    v[3] = y2;
    v[4] = r;
    v[5] = g;
    v[6] = b;
    v[7] = a;
}

void set_scaled_line_record(LineTable table, int32_t index, float ox, float oy, float s, float x1, float y1,
                            float x2, float y2, float r, float g, float b, float a) {
    set_line_record(table, index, ox + x1 * s, oy + y1 * s, ox + x2 * s, oy + y2 * s, r, g, b, a);
}

// Records are drawn in index order, so later ones lie on top. A count of zero or less draws
// nothing.
void draw_line_table(LineTable table, int32_t count) {
    for (int32_t i = 0; i < count; ++i) {
        if (!record_fits(table, i)) __builtin_trap();
        const float* const v = &table.floats[kLineRecordFloats * i];
        gfx_draw_line(v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7]);
    }
}

void init_hud_line_tables() {
    // The frame's corners, (14, 4) and (1586, 82), match the backing rect in draw_hud, which
    // starts at (14, 4) and is 1572 by 78. Change them together. The eight records here must agree
    // with kHudPanelLineCount.
    const LineTable panel = hud_panel_line_table();
    // The frame of the band, brighter along its top.
    set_line_record(panel, 0, 14, 4, 1586, 4, 0.88f, 0.7f, 0.36f, 0.78f);
    set_line_record(panel, 1, 14, 82, 1586, 82, 0.88f, 0.7f, 0.36f, 0.58f);
    set_line_record(panel, 2, 14, 4, 14, 82, 0.88f, 0.7f, 0.36f, 0.5f);
    set_line_record(panel, 3, 1586, 4, 1586, 82, 0.88f, 0.7f, 0.36f, 0.5f);
    // Dividers between the four fields and before the pause button.
    set_line_record(panel, 4, 372, 20, 372, 66, 0.84f, 0.8f, 0.62f, 0.38f);
    set_line_record(panel, 5, 727, 20, 727, 66, 0.84f, 0.8f, 0.62f, 0.38f);
    set_line_record(panel, 6, 1082, 20, 1082, 66, 0.84f, 0.8f, 0.62f, 0.38f);
    set_line_record(panel, 7, 1437, 20, 1437, 66, 0.84f, 0.8f, 0.62f, 0.32f);
    fill_icon(hud_level_icon_table(), kLevelIcon, kLevelSegments);
    fill_icon(hud_time_icon_table(), kTimeIcon, kTimeSegments);
    fill_icon(hud_stress_icon_table(), kStressIcon, kStressSegments);
}
