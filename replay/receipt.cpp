// The receipt: how every replay step records its outcome.
#include "replay/receipt.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "host/base/utf8.h"
#include "replay/replay_types.h"

int32_t replay_fail(ReplayContext* context, int32_t status, const char* code, const char* format, ...) {
    if (context == nullptr) return status;
    ReplayReceipt& r = context->receipt;
    r.status = status;
    r.verified = 0;
    r.completed = 0;
    if (code != nullptr) snprintf(r.code, sizeof r.code, "%s", code);
    char text[sizeof r.diagnostic];
    va_list args;
    va_start(args, format);
    vsnprintf(text, sizeof text, format, args);
    va_end(args);
    replay_escape_text(text, r.diagnostic, sizeof r.diagnostic);
    return status;
}

namespace {

// A well-formed sequence a terminal or a log viewer may still take as a line
// break or a control: the C1 controls U+0080 to U+009F and the line and
// paragraph separators U+2028 and U+2029.
bool breaks_lines(const unsigned char* p, int32_t length) {
    if (length == 2) return p[0] == 0xC2 && p[1] <= 0x9F;
    return length == 3 && p[0] == 0xE2 && p[1] == 0x80 && (p[2] == 0xA8 || p[2] == 0xA9);
}

}  // namespace

// Text quoted from a replay file may hold anything. Control bytes, the
// sequences above and every byte that is not part of well-formed UTF-8 come
// out as \xNN, one escape a byte, so a diagnostic is one line of text that
// cannot pass for another.
void replay_escape_text(const char* text, char* out, size_t capacity) {
    if (capacity == 0) return;
    const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
    const int64_t available = static_cast<int64_t>(strlen(text));
    int64_t at = 0;
    size_t n = 0;
    while (at < available) {
        const int32_t length = utf8_sequence_length(p + at, available - at);
        const bool plain = length > 1 ? !breaks_lines(p + at, length) : (length == 1 && p[at] >= 0x20 && p[at] != 0x7F);
        const int32_t taken = length > 0 ? length : 1;
        char piece[16];
        size_t len = 0;
        if (plain) {
            memcpy(piece, p + at, static_cast<size_t>(taken));
            len = static_cast<size_t>(taken);
        } else {
            for (int32_t k = 0; k < taken; ++k) {
                snprintf(piece + len, sizeof piece - len, "\\x%02x", p[at + k]);
                len += 4;
            }
        }
        // A character or its escapes are kept whole or cut whole.
        if (n + len >= capacity) break;
        memcpy(out + n, piece, len);
        n += len;
        at += taken;
    }
    out[n] = '\0';
}

const ReplayReceipt* replay_receipt(const ReplayContext* context) {
    return context == nullptr ? nullptr : &context->receipt;
}

void replay_receipt_reset(ReplayReceipt* receipt, uint64_t tick, uint8_t verified) {
    memset(receipt, 0, sizeof *receipt);
    receipt->tick = tick;
    receipt->verified = verified;
}
