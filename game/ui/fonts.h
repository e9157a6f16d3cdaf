// The game's six fonts and the text drawers that pick one of them.
//
// Each drawer draws a registered text (a string constant or a text buffer)
// at (x, y), alpha 1, in the first font of its chain that is loaded, so a
// missing font degrades to a smaller one rather than to nothing:
//   body: body font, else nothing
//   heading: heading font, else body
//   title: title font, else heading
//   wordmark: menu wordmark font, else title
//   menu: menu primary font, else heading
//   loading wordmark: loading wordmark font, else wordmark
#pragma once

#include <cstdint>

#include "host/guest_api/name_key.h"

// Pixel sizes the fonts are loaded at.
constexpr int32_t kBodyFontSize = 18;
constexpr int32_t kHeadingFontSize = 24;
constexpr int32_t kTitleFontSize = 60;
constexpr int32_t kMenuWordmarkFontSize = 110;
constexpr int32_t kMenuPrimaryFontSize = 32;
constexpr int32_t kLoadingWordmarkFontSize = 100;

// A font handle counts as loaded when it is above 0.
constexpr bool font_present(int32_t font) {
    return font > 0;
}

void draw_body_text(NameKey text, float x, float y, float r, float g, float b);
void draw_heading_text(NameKey text, float x, float y, float r, float g, float b);
void draw_title_text(NameKey text, float x, float y, float r, float g, float b);
void draw_wordmark_text(NameKey text, float x, float y, float r, float g, float b);
void draw_menu_text(NameKey text, float x, float y, float r, float g, float b);
void draw_loading_wordmark(NameKey text, float x, float y, float r, float g, float b);
