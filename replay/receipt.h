// The receipt: how every replay step records its outcome.
#pragma once

#include <cstddef>
#include <cstdint>

#include "replay/replay_types.h"

// Records a failure in the context's receipt and returns status: clears
// verified and completed, sets the code word (when given; at most 31
// characters) and the printf-formatted diagnostic (at most 512), escaped as
// below: a diagnostic may quote a key or value from the file, and it is
// logged on a line of its own.
int32_t replay_fail(ReplayContext* context, int32_t status, const char* code, const char* format, ...)
    __attribute__((format(printf, 4, 5)));
// Text fit for one log line: every control byte (below 32, and 127), each
// byte of a C1 control (U+0080 to U+009F) or of U+2028 and U+2029, and
// every byte that is not part of well-formed UTF-8 as \xNN, so that no
// quoted text can end the line and start one that passes for the program's
// own; cut at a character's or an escape's edge to fit capacity (which
// includes the terminating NUL). Other text, backslashes among it, stays as
// it is: keys are quoted as the file spells them.
void replay_escape_text(const char* text, char* out, size_t capacity);
// The context's receipt.
const ReplayReceipt* replay_receipt(const ReplayContext* context);
// A step that went well: all clear but the tick, and whether it verified a
// digest.
void replay_receipt_reset(ReplayReceipt* receipt, uint64_t tick, uint8_t verified);
