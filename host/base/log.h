// Logging: every host line goes through SDL's log at INFO priority in the
// application category; once graphics start, the output function below
// writes each line to standard error.
#pragma once

#include <SDL3/SDL_log.h>

void log_info(SDL_PRINTF_FORMAT_STRING const char* format, ...) SDL_PRINTF_VARARG_FUNC(1);

// SDL log output function: the message and a newline to standard error,
// flushed; category and priority are not printed.
void log_output_stderr(void* userdata, int category, SDL_LogPriority priority, const char* message);

// One line written straight to standard error (the runtime core's stop and
// failure messages bypass the log).
void log_stderr(const char* format, ...) SDL_PRINTF_VARARG_FUNC(1);
