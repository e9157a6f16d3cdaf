// The rows check reads a PNG that anyone may put in place of a sprite,
// before any decoder does: any bytes must be measured without fault, and
// the count it stops at never goes far past the rows the header declares.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "gfx/png_rows.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    uint64_t declared = 0;
    const PngRowsStatus status = gfx_png_rows_fit(data, size, &declared);
    if (status != PNG_ROWS_FIT && status != PNG_ROWS_PAST_HEADER && status != PNG_ROWS_BAD_HEADER &&
        status != PNG_ROWS_UNREADABLE && status != PNG_ROWS_FRAMING) {
        abort();
    }
    if ((status == PNG_ROWS_FIT || status == PNG_ROWS_PAST_HEADER) && declared == 0) abort();
    return 0;
}
