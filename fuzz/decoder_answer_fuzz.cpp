// A sprite decoder's answer is whatever the process sent: any bytes, any
// length. The game's check must read it without fault, and take only an
// answer whose pixels are exactly the raster asked and whose texts end
// inside their fields.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "gfx/sprites/sprite_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 3) return 0;
    // The raster asked: 1 to 256 a side, and the name's kind.
    const int32_t width = 1 + data[0];
    const int32_t height = 1 + data[1];
    const int32_t svg_name = data[2] & 1;
    data += 3;
    size -= 3;
    DecoderAnswer answer{};
    memcpy(&answer, data, size < sizeof answer ? size : sizeof answer);
    const char* const word = gfx_decoder_answer_fault(answer, size, width, height, svg_name);
    if (word != nullptr) return 0;
    if (size != sizeof answer) abort();
    if (memchr(answer.before, 0, sizeof answer.before) == nullptr) abort();
    if (memchr(answer.after, 0, sizeof answer.after) == nullptr) abort();
    if (answer.outcome == DECODER_PIXELS) {
        if (answer.width != width || answer.height != height) abort();
        if (answer.pixel_bytes != static_cast<uint64_t>(width) * static_cast<uint64_t>(height) * 4u) abort();
        if (svg_name && answer.kind != DECODER_KIND_SVG) abort();
    }
    return 0;
}
