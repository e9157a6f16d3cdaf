#include "gfx/decoder/decoder_input.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdlib>

int32_t decoder_read_exactly(int fd, uint64_t size, uint8_t** bytes) {
    *bytes = nullptr;
    if (size > SIZE_MAX - 1) return 0;
    // One byte more than asked, to see a file that grew.
    uint8_t* const buffer = static_cast<uint8_t*>(malloc(static_cast<size_t>(size) + 1));
    if (buffer == nullptr) return 0;
    uint64_t got = 0;
    while (got <= size) {
        const ssize_t n = read(fd, buffer + got, static_cast<size_t>(size + 1 - got));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += static_cast<uint64_t>(n);
    }
    if (got != size) {
        free(buffer);
        return 0;
    }
    *bytes = buffer;
    return 1;
}

int32_t decoder_read_path(const char* path, uint64_t max_bytes, uint8_t** bytes, uint64_t* size) {
    *bytes = nullptr;
    *size = 0;
    if (path == nullptr || path[0] == '\0') return 0;
    // O_NONBLOCK: opening a FIFO for reading would otherwise wait for a
    // writer; O_NOCTTY: a terminal named as a file never becomes ours.
    const int fd = open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return 0;
    struct stat st;
    const bool regular = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size >= 0 &&
                         static_cast<uint64_t>(st.st_size) <= max_bytes;
    const int32_t ok = regular ? decoder_read_exactly(fd, static_cast<uint64_t>(st.st_size), bytes) : 0;
    close(fd);
    if (ok) *size = static_cast<uint64_t>(st.st_size);
    return ok;
}
