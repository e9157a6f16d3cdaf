/*
 * Runs one decoding job from request to answer and turns each early failure into its own exit
 * status. The request is received with its two descriptors, which are moved to fixed numbers, and
 * its fields are checked before any size is computed from them. Then the sandbox is entered, the
 * shared pixel buffer mapped and the file read, strictly in that order, so no file byte is read
 * outside the sandbox. The work callback fills the mapping and the answer, and the answer is
 * written last.
 */
#include "gfx/decoder/decoder_run.h"

#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <cstring>

#include "gfx/decoder/decoder_input.h"
#include "gfx/decoder/decoder_sandbox.h"

namespace {

// Exit statuses of a decoder that could not even start its work; the game
// names them all decoder-crashed.
constexpr int kBadRequest = 90;
constexpr int kNoSandbox = 91;
constexpr int kNoPixels = 92;
constexpr int kNoAnswer = 93;

// The request and its two descriptors, put where the decoder reads them.
// Any descriptors beyond those are closed; a request without both fails.
bool read_request(DecoderRequest* request) {
    // Room for two descriptors more than wanted, so that a surplus is received, counted and
    // closed.
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int) * (kDecoderRequestFds + 2))];
    iovec io{request, sizeof *request};
    msghdr m{};
    m.msg_iov = &io;
    m.msg_iovlen = 1;
    m.msg_control = control;
    m.msg_controllen = sizeof control;
    ssize_t n = -1;
    do {
        n = recvmsg(kDecoderRequestFd, &m, MSG_CMSG_CLOEXEC | MSG_WAITALL);
    } while (n < 0 && errno == EINTR);
    int fds[kDecoderRequestFds + 2];
    int count = 0;
    for (cmsghdr* c = CMSG_FIRSTHDR(&m); c != nullptr; c = CMSG_NXTHDR(&m, c)) {
        if (c->cmsg_level != SOL_SOCKET || c->cmsg_type != SCM_RIGHTS) continue;
        // The payload length gives the count: two descriptors carry 8 bytes past the header, and 8
        // / 4 = 2.
        const int got = static_cast<int>((c->cmsg_len - CMSG_LEN(0)) / sizeof(int));
        for (int i = 0; i < got && count < kDecoderRequestFds + 2; ++i) {
            memcpy(&fds[count++], CMSG_DATA(c) + i * sizeof(int), sizeof(int));
        }
    }
    bool ok = n == static_cast<ssize_t>(sizeof *request) && count == kDecoderRequestFds &&
              (m.msg_flags & MSG_CTRUNC) == 0;
    const int wanted[kDecoderRequestFds] = {kDecoderFileFd, kDecoderPixelsFd};
    for (int i = 0; i < count; ++i) {
        if (ok && i < kDecoderRequestFds) ok = dup2(fds[i], wanted[i]) == wanted[i];
        // A descriptor that arrived as 3 or 4 stays open, since closing it would undo the
        // placement.
        if (fds[i] != kDecoderFileFd && fds[i] != kDecoderPixelsFd) close(fds[i]);
    }
    return ok;
}

// A write may take only part of the data, so it resumes at `put` until all is out.
bool write_all(int fd, const void* data, size_t size) {
    size_t put = 0;
    while (put < size) {
        const ssize_t n = write(fd, static_cast<const char*>(data) + put, size - put);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        put += static_cast<size_t>(n);
    }
    return true;
}

bool request_sound(const DecoderRequest& r) {
    // Both sides are positive 32-bit values, so the 64-bit product cannot overflow, and the bound
    // leaves room for the later times 4 in size_t.
    return r.magic == kDecoderRequestMagic && r.version == kDecoderProtocolVersion && r.width > 0 &&
           r.height > 0 && static_cast<uint64_t>(r.width) * static_cast<uint64_t>(r.height) <= (SIZE_MAX >> 3);
}

}  // namespace

int decoder_run(DecoderWork work) {
    // The game sets the limits before it writes the request: nothing is
    // read until they hold.
    DecoderRequest request{};
    if (!read_request(&request) || !request_sound(request)) return kBadRequest;
    close(kDecoderRequestFd);
    if (!decoder_enter_sandbox()) return kNoSandbox;
    const size_t pixel_bytes = static_cast<size_t>(request.width) * static_cast<size_t>(request.height) * 4u;
    struct stat st;
    // The size must match exactly, 8192 bytes for 64 x 32: touching mapped pages past the end of a
    // shorter buffer would raise SIGBUS.
    if (fstat(kDecoderPixelsFd, &st) != 0 || st.st_size < 0 || static_cast<uint64_t>(st.st_size) != pixel_bytes) {
        return kNoPixels;
    }
    // MAP_SHARED carries the pixels into the game's buffer; a private mapping would keep them
    // here.
    void* const mapped = mmap(nullptr, pixel_bytes, PROT_READ | PROT_WRITE, MAP_SHARED, kDecoderPixelsFd, 0);
    if (mapped == MAP_FAILED) return kNoPixels;
    uint8_t* bytes = nullptr;
    DecoderAnswer answer{};
    if (decoder_read_exactly(kDecoderFileFd, request.file_bytes, &bytes)) {
        // The answer goes in zeroed, so the callback must set its magic and version too.
        work(bytes, request.file_bytes, request, static_cast<uint8_t*>(mapped), &answer);
    } else {
        // As the game has always said of a file it could not read whole.
        answer.magic = kDecoderAnswerMagic;
        answer.version = kDecoderProtocolVersion;
        answer.outcome = DECODER_FAILED;
        answer.kind = request.svg_name ? DECODER_KIND_SVG : DECODER_KIND_PNG;
        answer.width = request.width;
        answer.height = request.height;
        answer.names_path = 1;
        const char* const before = request.svg_name ? "bake_svg_to_rgba_sized: failed to parse "
                                                    : "bake_raster_to_rgba_sized: IMG_Load failed for ";
        const char* const after = request.svg_name ? "" : ": not a readable regular file";
        size_t i = 0;
        // The terminating NUL is not copied; the zeroed answer already supplies it.
        for (; before[i] != '\0'; ++i) answer.before[i] = before[i];
        for (i = 0; after[i] != '\0'; ++i) answer.after[i] = after[i];
    }
    free(bytes);
    munmap(mapped, pixel_bytes);
    close(kDecoderFileFd);
    close(kDecoderPixelsFd);
    if (!write_all(kDecoderAnswerFd, &answer, sizeof answer)) return kNoAnswer;
    close(kDecoderAnswerFd);
    return 0;
}
