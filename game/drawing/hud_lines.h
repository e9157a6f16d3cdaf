// The HUD's fallback drawings as tables of line records, filled once at
// start-up and only read afterwards: the panel's frame and dividers and the
// three icons drawn when the chrome sprite is missing. A record is 8 floats
// x1, y1, x2, y2, r, g, b, a in screen coordinates.
#pragma once

#include <cstdint>

// A line table: one of the game's f32 arrays and its capacity in floats.
struct LineTable {
    float* floats;
    int32_t capacity;
};

constexpr int32_t kLineRecordFloats = 8;

LineTable hud_panel_line_table();
LineTable hud_level_icon_table();
LineTable hud_time_icon_table();
LineTable hud_stress_icon_table();

// Records used in each table.
constexpr int32_t kHudPanelLineCount = 8;
constexpr int32_t kHudLevelIconLineCount = 27;
constexpr int32_t kHudTimeIconLineCount = 10;
constexpr int32_t kHudStressIconLineCount = 12;

// Writes record `index`; a record beyond the table's capacity is a fault of
// the caller and stops the game (the fixed tables never have one).
void set_line_record(LineTable table, int32_t index, float x1, float y1, float x2, float y2, float r,
                     float g, float b, float a);
// The record of a segment drawn in icon units: (ox + x s, oy + y s) for
// both ends, in f32.
void set_scaled_line_record(LineTable table, int32_t index, float ox, float oy, float s, float x1, float y1,
                            float x2, float y2, float r, float g, float b, float a);
// One line command per record, records 0 to count - 1.
void draw_line_table(LineTable table, int32_t count);

// Fills the four tables.
void init_hud_line_tables();
