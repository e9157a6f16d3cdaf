/*
 * Opens asset files and reads them either into one allocated buffer or through the caller's buffer
 * piece by piece. Every entry point goes through gfx_open_asset_file, which checks the file and
 * takes its length from the same descriptor that is then read. That length fixes how many bytes
 * are expected, and each path closes the descriptor before it returns.
 */
#include "gfx/admission/asset_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdlib>

namespace {

int open_regular(const char* path, uint64_t* size) {
    struct stat st;
    const int fd = gfx_open_asset_file(path, &st);
    if (fd >= 0) *size = static_cast<uint64_t>(st.st_size);
    return fd;
}

}  // namespace

int gfx_open_asset_file(const char* path, struct stat* st) {
    if (path == nullptr || path[0] == '\0') return -1;
    const int fd = open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return -1;
    // Checking the descriptor rather than the path means a rename in between cannot swap the file.
    // Refusing a negative size keeps the later unsigned cast from making it huge.
    if (fstat(fd, st) != 0 || !S_ISREG(st->st_mode) || st->st_size < 0) {
        close(fd);
        return -1;
    }
    return fd;
}

AssetFileStatus gfx_asset_file_size(const char* path, uint64_t* size) {
    *size = 0;
    const int fd = open_regular(path, size);
    if (fd < 0) return ASSET_FILE_UNREADABLE;
    close(fd);
    return ASSET_FILE_OK;
}

AssetFileStatus gfx_read_asset_file(const char* path, uint64_t max_bytes, uint8_t** bytes, uint64_t* size) {
    *bytes = nullptr;
    *size = 0;
    uint64_t length = 0;
    const int fd = open_regular(path, &length);
    if (fd < 0) return ASSET_FILE_UNREADABLE;
    // The second test leaves room for the extra byte below, so length + 1 cannot wrap to 0.
    if (length > max_bytes || length > SIZE_MAX - 1) {
        close(fd);
        *size = length;
        return ASSET_FILE_TOO_LARGE;
    }
    uint8_t* const buffer = static_cast<uint8_t*>(malloc(static_cast<size_t>(length) + 1));
    if (buffer == nullptr) {
        close(fd);
        return ASSET_FILE_NO_MEMORY;
    }
    uint64_t got = 0;
    while (got < length) {
        const ssize_t n = read(fd, buffer + got, static_cast<size_t>(length - got));
        // A signal arriving before any data was read is no failure, so the same read is tried
        // again.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += static_cast<uint64_t>(n);
    }
    close(fd);
    if (got != length) {
        free(buffer);
        return ASSET_FILE_SHORT_READ;
    }
    *bytes = buffer;
    *size = length;
    return ASSET_FILE_OK;
}

AssetFileStatus gfx_stream_asset_file(const char* path, uint64_t max_bytes, uint8_t* buffer, size_t buffer_bytes,
                                      AssetFilePiece piece, void* context, uint64_t* size) {
    *size = 0;
    // A zero-sized buffer would make read return 0, which looks like the end of the file.
    if (buffer == nullptr || buffer_bytes == 0 || piece == nullptr) return ASSET_FILE_UNREADABLE;
    uint64_t length = 0;
    const int fd = open_regular(path, &length);
    if (fd < 0) return ASSET_FILE_UNREADABLE;
    if (length > max_bytes) {
        close(fd);
        *size = length;
        return ASSET_FILE_TOO_LARGE;
    }
    // Only the bytes the open file had: a file that grows while read is
    // taken at the size it was opened with, as a whole read takes it.
    uint64_t got = 0;
    while (got < length) {
        const uint64_t left = length - got;
        // A 10000-byte file with a 4096-byte buffer asks for 4096, 4096 and then 1808 bytes.
        const size_t want = left < buffer_bytes ? static_cast<size_t>(left) : buffer_bytes;
        const ssize_t n = read(fd, buffer, want);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        // Passes n, not want, since a read may return less. The next read overwrites the buffer,
        // so the receiver must use or copy the bytes before returning.
        piece(context, buffer, static_cast<size_t>(n));
        got += static_cast<uint64_t>(n);
    }
    close(fd);
    if (got != length) return ASSET_FILE_SHORT_READ;
    *size = length;
    return ASSET_FILE_OK;
}
