// The receipt: how every replay step records its outcome.
#include <cstdarg>
#include <cstdio>

#include "replay/replay_types.h"

int32_t replay_fail(ReplayContext* context, int32_t status, const char* code, const char* format, ...) {
    if (context == nullptr) return status;
    ReplayReceipt& r = context->receipt;
    r.status = status;
    r.verified = 0;
    r.completed = 0;
    if (code != nullptr) snprintf(r.code, sizeof r.code, "%s", code);
    va_list args;
    va_start(args, format);
    vsnprintf(r.diagnostic, sizeof r.diagnostic, format, args);
    va_end(args);
    return status;
}

const ReplayReceipt* replay_receipt(const ReplayContext* context) {
    return context == nullptr ? nullptr : &context->receipt;
}
