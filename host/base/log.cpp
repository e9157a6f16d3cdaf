/*
 * Turns printf-style calls into lines, either through SDL's log, whose output callback writes them
 * to stderr, or directly to stderr.
 */
#include "host/base/log.h"

#include <cstdarg>
#include <cstdio>

void log_info(const char* format, ...) {
    va_list args;
    va_start(args, format);
    SDL_LogMessageV(SDL_LOG_CATEGORY_APPLICATION, SDL_LOG_PRIORITY_INFO, format, args);
    va_end(args);
}

void log_output_stderr(void* userdata, int category, SDL_LogPriority priority, const char* message) {
    (void)userdata;
    (void)category;
    (void)priority;
    // fputs must not receive a null pointer, so a null message prints nothing, not even the
    // newline.
    if (message == nullptr) return;
    fputs(message, stderr);
    fputc('\n', stderr);
    fflush(stderr);
}

void log_stderr(const char* format, ...) {
    va_list args;
    va_start(args, format);
    vfprintf(stderr, format, args);
    va_end(args);
    fputc('\n', stderr);
    fflush(stderr);
}
