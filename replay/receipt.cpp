// The receipt: how every replay step records its outcome.
#include <cstdarg>
#include <cstdio>
#include <cstring>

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

void replay_escape_text(const char* text, char* out, size_t capacity) {
    if (capacity == 0) return;
    size_t n = 0;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p != '\0'; ++p) {
        char piece[5];
        if (*p < 0x20 || *p == 0x7F) {
            snprintf(piece, sizeof piece, "\\x%02x", *p);
        } else {
            piece[0] = static_cast<char>(*p);
            piece[1] = '\0';
        }
        const size_t len = strlen(piece);
        // An escape is kept whole or cut whole.
        if (n + len >= capacity) break;
        memcpy(out + n, piece, len);
        n += len;
    }
    out[n] = '\0';
}

const ReplayReceipt* replay_receipt(const ReplayContext* context) {
    return context == nullptr ? nullptr : &context->receipt;
}
