// References between the elements of a sprite: ids, hrefs and url(#id),
// the id graph they make with the elements' children, and each element's
// cost expanded through it, as often as librsvg reaches it.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "gfx/svg/svg_scan.h"

// The id (an id attribute's value, or what an href or url(#) names) from
// element from, kept in *list (the scan's ids or refs); null when it is one
// this check can follow.
const char* svg_add_ref(SvgScan* scan, int32_t from, std::string_view id, std::vector<SvgRef>* list);

// Every url( in a value must be url(#id) with nothing but spaces around
// the id: the one form that names an element of this document.
const char* svg_check_urls(SvgScan* scan, int32_t node, std::string_view v);

// The expanded cost of every element, children and references included,
// each computed once (depth first, on a stack of our own, so that a long
// chain of references cannot exhaust the thread's), into *root.
const char* svg_expand(const SvgScan& scan, const SvgRaster& raster, SvgCost* root);
