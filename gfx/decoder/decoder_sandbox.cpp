#include "gfx/decoder/decoder_sandbox.h"
#include "gfx/decoder/sanitized_build.h"

#include <fcntl.h>
#include <sched.h>
#include <seccomp.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

namespace {

// Calls that make, remove or rename a file, or change one by its name.
constexpr int kFileChanges[] = {
    SCMP_SYS(creat),      SCMP_SYS(mkdir),      SCMP_SYS(mkdirat),   SCMP_SYS(mknod),     SCMP_SYS(mknodat),
    SCMP_SYS(link),       SCMP_SYS(linkat),     SCMP_SYS(symlink),   SCMP_SYS(symlinkat), SCMP_SYS(unlink),
    SCMP_SYS(unlinkat),   SCMP_SYS(rename),     SCMP_SYS(renameat),  SCMP_SYS(renameat2), SCMP_SYS(rmdir),
    SCMP_SYS(truncate),   SCMP_SYS(chmod),      SCMP_SYS(fchmodat),  SCMP_SYS(chown),     SCMP_SYS(lchown),
    SCMP_SYS(fchownat),   SCMP_SYS(utimes),     SCMP_SYS(utimensat), SCMP_SYS(futimesat), SCMP_SYS(setxattr),
    SCMP_SYS(lsetxattr),  SCMP_SYS(removexattr), SCMP_SYS(lremovexattr), SCMP_SYS(open_by_handle_at),
    SCMP_SYS(name_to_handle_at),
};

// Calls that reach out of the process: the network, other programs, other
// processes' memory and the kernel's facilities for mounting and
// observing.
constexpr int kReachingOut[] = {
    SCMP_SYS(socket),    SCMP_SYS(socketpair), SCMP_SYS(execve),     SCMP_SYS(execveat),
    SCMP_SYS(fork),      SCMP_SYS(vfork),      SCMP_SYS(tkill),      SCMP_SYS(pidfd_send_signal),
    SCMP_SYS(pidfd_open), SCMP_SYS(process_vm_writev), SCMP_SYS(process_vm_readv), SCMP_SYS(mount),
    SCMP_SYS(umount2),   SCMP_SYS(pivot_root), SCMP_SYS(chroot),     SCMP_SYS(unshare),
    SCMP_SYS(setns),     SCMP_SYS(bpf),        SCMP_SYS(perf_event_open), SCMP_SYS(fanotify_init),
    SCMP_SYS(init_module), SCMP_SYS(finit_module), SCMP_SYS(kexec_load), SCMP_SYS(reboot),
};

bool add(scmp_filter_ctx ctx, int call) { return seccomp_rule_add(ctx, SCMP_ACT_KILL_PROCESS, call, 0) == 0; }

// An open for reading only, of a file that exists: any access mode but
// read-only, and creating or truncating, ends the decoder. O_TMPFILE
// carries a write mode, so it is caught by the first two.
bool add_open(scmp_filter_ctx ctx, int call, unsigned flags_arg) {
    const scmp_datum_t kinds[][2] = {
        {O_ACCMODE, O_WRONLY}, {O_ACCMODE, O_RDWR}, {O_ACCMODE, O_ACCMODE}, {O_CREAT, O_CREAT}, {O_TRUNC, O_TRUNC},
    };
    for (const auto& k : kinds) {
        if (seccomp_rule_add(ctx, SCMP_ACT_KILL_PROCESS, call, 1, SCMP_CMP(flags_arg, SCMP_CMP_MASKED_EQ, k[0], k[1])) !=
            0) {
            return false;
        }
    }
    return true;
}

}  // namespace

int32_t decoder_enter_sandbox() {
    // The game may end without reaping it: the decoder goes with it.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() == 1) return 0;
    scmp_filter_ctx ctx = seccomp_init(SCMP_ACT_ALLOW);
    if (ctx == nullptr) return 0;
    bool ok = true;
    for (const int call : kFileChanges) ok = ok && add(ctx, call);
    for (const int call : kReachingOut) ok = ok && add(ctx, call);
    ok = ok && add_open(ctx, SCMP_SYS(open), 1) && add_open(ctx, SCMP_SYS(openat), 2);
    // openat2's flags sit in a record the filter cannot read: glibc falls
    // back to openat when it is missing.
    ok = ok && seccomp_rule_add(ctx, SCMP_ACT_ERRNO(ENOSYS), SCMP_SYS(openat2), 0) == 0;
    // Threads share the decoder's memory; a new process would not. clone3
    // keeps its flags in a record too, and glibc falls back to clone.
    ok = ok && seccomp_rule_add(ctx, SCMP_ACT_KILL_PROCESS, SCMP_SYS(clone), 1,
                                SCMP_A0(SCMP_CMP_MASKED_EQ, CLONE_VM, 0)) == 0;
    ok = ok && seccomp_rule_add(ctx, SCMP_ACT_ERRNO(ENOSYS), SCMP_SYS(clone3), 0) == 0;
    // Signals only to itself: an abort raises one at its own thread.
    const scmp_datum_t self = static_cast<scmp_datum_t>(getpid());
    ok = ok && seccomp_rule_add(ctx, SCMP_ACT_KILL_PROCESS, SCMP_SYS(kill), 1, SCMP_A0(SCMP_CMP_NE, self)) == 0;
    ok = ok && seccomp_rule_add(ctx, SCMP_ACT_KILL_PROCESS, SCMP_SYS(tgkill), 1, SCMP_A0(SCMP_CMP_NE, self)) == 0;
    ok = ok && seccomp_rule_add(ctx, SCMP_ACT_KILL_PROCESS, SCMP_SYS(rt_sigqueueinfo), 1,
                                SCMP_A0(SCMP_CMP_NE, self)) == 0;
    ok = ok && seccomp_rule_add(ctx, SCMP_ACT_KILL_PROCESS, SCMP_SYS(rt_tgsigqueueinfo), 1,
                                SCMP_A0(SCMP_CMP_NE, self)) == 0;
    // The leak checker stops the decoder's own threads with ptrace at its
    // exit; without the sanitizers nothing in the decoder traces anything.
    if (!kSanitized) ok = ok && add(ctx, SCMP_SYS(ptrace));
    ok = ok && seccomp_load(ctx) == 0;
    seccomp_release(ctx);
    return ok ? 1 : 0;
}
