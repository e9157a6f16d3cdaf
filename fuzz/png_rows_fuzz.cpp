// The rows check reads a PNG that anyone may put in place of a sprite,
// before any decoder does: any bytes must be measured without fault, the
// count it stops at never goes far past the rows the header declares, nor
// its blocks' work far past their budget; and the decode's predicted peak
// is read from the same bytes without fault.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "gfx/decoder/png_peak.h"
#include "gfx/decoder/png_rows.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    PngRowsCount count{};
    const PngRowsStatus status = gfx_png_rows_count(data, size, &count);
    if (status != PNG_ROWS_FIT && status != PNG_ROWS_PAST_HEADER && status != PNG_ROWS_BAD_HEADER &&
        status != PNG_ROWS_UNREADABLE && status != PNG_ROWS_FRAMING && status != PNG_ROWS_BLOCK_WORK &&
        status != PNG_ROWS_EMPTY_IDAT) {
        abort();
    }
    const bool measured = status == PNG_ROWS_FIT || status == PNG_ROWS_PAST_HEADER || status == PNG_ROWS_BLOCK_WORK ||
                          status == PNG_ROWS_EMPTY_IDAT;
    if (measured && count.declared == 0) abort();
    // An empty IDAT before the image data is refused before any of it inflates.
    if (status == PNG_ROWS_EMPTY_IDAT && (count.inflated != 0 || count.work != 0)) abort();
    // Counting stops at the first block past the budget; the dearest one
    // block can be is a dynamic header of 316 code lengths of up to 14
    // bits each, under 8192 bits.
    if (count.work > count.budget + kPngDynamicBlockWork + 8192 / kPngDynamicHeaderBitsPerWork) abort();
    if (status == PNG_ROWS_FIT && (count.work > count.budget || count.inflated > count.declared)) abort();
    if (status == PNG_ROWS_BLOCK_WORK && count.work <= count.budget) abort();
    const PngDecodePeak peak = gfx_png_decode_peak(data, size, 64, 64);
    if (peak.peak < peak.reading || peak.peak < peak.filtering || peak.peak < peak.drawing) abort();
    if (!peak.header_read && peak.peak != 0) abort();
    return 0;
}
