// The SVG sprite check's XML tokenizer: only the XML a drawing needs (an
// optional declaration, comments, a DOCTYPE without an internal subset,
// elements, attributes, text, CDATA and the predefined and numeric
// references), each element an entry of the scan.
#pragma once

#include <cstdint>

#include "gfx/svg/svg_scan.h"

// The document read into the scan: elements, their own costs and the
// references between them; null when it is all well formed and admitted.
const char* svg_tokenize(SvgScan* scan, const uint8_t* bytes, uint64_t size);
