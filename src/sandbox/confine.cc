// The worker's seccomp filter: the system calls a decode may make.
#include "sandbox/confine.h"

#include <fcntl.h>
#include <linux/sched.h>
#include <seccomp.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <cerrno>
#include <initializer_list>
#include <memory>

#include "companion/files.h"

namespace ombrelta::sandbox {

namespace {

struct FilterDeleter {
  void operator()(void* filter) const { seccomp_release(filter); }
};

// The calls allowed whatever their arguments.
constexpr std::initializer_list<int> kAllowed = {
    // the descriptors it holds
    SCMP_SYS(read),
    SCMP_SYS(readv),
    SCMP_SYS(pread64),
    SCMP_SYS(preadv),
    SCMP_SYS(preadv2),
    SCMP_SYS(write),
    SCMP_SYS(writev),
    SCMP_SYS(pwrite64),
    SCMP_SYS(pwritev),
    SCMP_SYS(pwritev2),
    SCMP_SYS(lseek),
    SCMP_SYS(close),
    SCMP_SYS(fstat),
    SCMP_SYS(fcntl),
    SCMP_SYS(dup),
    SCMP_SYS(dup2),
    SCMP_SYS(dup3),
    SCMP_SYS(fadvise64),
    SCMP_SYS(ftruncate),
    SCMP_SYS(poll),
    SCMP_SYS(ppoll),
    // the status of a held descriptor comes through newfstatat (glibc's
    // fstat) and statx: they could tell whether a path exists, never what
    // a file holds
    SCMP_SYS(newfstatat),
    SCMP_SYS(statx),
    // memory
    SCMP_SYS(brk),
    SCMP_SYS(mmap),
    SCMP_SYS(munmap),
    SCMP_SYS(mremap),
    SCMP_SYS(mprotect),
    SCMP_SYS(madvise),
    SCMP_SYS(membarrier),
    SCMP_SYS(memfd_create),
    // threads of its own, and waking them
    SCMP_SYS(futex),
    SCMP_SYS(set_robust_list),
    SCMP_SYS(get_robust_list),
    SCMP_SYS(rseq),
    SCMP_SYS(set_tid_address),
    SCMP_SYS(sched_yield),
    SCMP_SYS(sched_getaffinity),
    SCMP_SYS(getcpu),
    SCMP_SYS(eventfd2),
    SCMP_SYS(pipe2),
    // who and where it is, the time, randomness
    SCMP_SYS(getpid),
    SCMP_SYS(gettid),
    SCMP_SYS(getppid),
    SCMP_SYS(getuid),
    SCMP_SYS(geteuid),
    SCMP_SYS(getgid),
    SCMP_SYS(getegid),
    SCMP_SYS(uname),
    SCMP_SYS(sysinfo),
    SCMP_SYS(getrusage),
    SCMP_SYS(times),
    SCMP_SYS(getrlimit),
    SCMP_SYS(clock_gettime),
    SCMP_SYS(clock_getres),
    SCMP_SYS(gettimeofday),
    SCMP_SYS(nanosleep),
    SCMP_SYS(clock_nanosleep),
    SCMP_SYS(getrandom),
    // signals
    SCMP_SYS(rt_sigaction),
    SCMP_SYS(rt_sigprocmask),
    SCMP_SYS(rt_sigreturn),
    SCMP_SYS(sigaltstack),
    // the end
    SCMP_SYS(exit),
    SCMP_SYS(exit_group),
};

// A condition on argument `index` of a call: `value` equal to it, or to
// its bits under `mask` (written out: libseccomp's macros leave a field to
// the compiler).
scmp_arg_cmp equal(unsigned index, scmp_datum_t value) {
  return scmp_arg_cmp{index, SCMP_CMP_EQ, value, 0};
}
scmp_arg_cmp masked(unsigned index, scmp_datum_t mask, scmp_datum_t value) {
  return scmp_arg_cmp{index, SCMP_CMP_MASKED_EQ, mask, value};
}

bool allow_all(void* filter) {
  for (const int call : kAllowed) {
    if (seccomp_rule_add(filter, SCMP_ACT_ALLOW, call, 0) != 0) return false;
  }
  return true;
}

// The calls allowed with some arguments only.
bool allow_some(void* filter, int socket) {
  const auto mine = static_cast<scmp_datum_t>(getpid());
  const scmp_arg_cmp on_socket = equal(0, static_cast<scmp_datum_t>(socket));
  return
      // threads, never a process: glibc starts threads with clone3 when it
      // exists, whose flags a filter cannot see, and with clone otherwise
      seccomp_rule_add(filter, SCMP_ACT_ALLOW, SCMP_SYS(clone), 1,
                       masked(0, CLONE_THREAD, CLONE_THREAD)) == 0 &&
      seccomp_rule_add(filter, SCMP_ACT_ERRNO(ENOSYS), SCMP_SYS(clone3), 0) == 0 &&
      // signals to its own threads (abort() raises SIGABRT so)
      seccomp_rule_add(filter, SCMP_ACT_ALLOW, SCMP_SYS(tgkill), 1, equal(0, mine)) == 0 &&
      // naming its threads
      seccomp_rule_add(filter, SCMP_ACT_ALLOW, SCMP_SYS(prctl), 1, equal(0, PR_SET_NAME)) == 0 &&
      seccomp_rule_add(filter, SCMP_ACT_ALLOW, SCMP_SYS(prctl), 1, equal(0, PR_GET_NAME)) == 0 &&
      // reading its limits, never changing them
      seccomp_rule_add(filter, SCMP_ACT_ALLOW, SCMP_SYS(prlimit64), 2, equal(0, 0), equal(2, 0)) ==
          0 &&
      // messages to the parent
      seccomp_rule_add(filter, SCMP_ACT_ALLOW, SCMP_SYS(sendmsg), 1, on_socket) == 0 &&
      seccomp_rule_add(filter, SCMP_ACT_ALLOW, SCMP_SYS(recvmsg), 1, on_socket) == 0;
}

}  // namespace

std::string confine_worker(int socket) {
  if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0) {
    return "cannot confine the decoder: " + companion::error_text(errno);
  }
  const std::unique_ptr<void, FilterDeleter> filter(seccomp_init(SCMP_ACT_ERRNO(EPERM)));
  if (!filter || !allow_all(filter.get()) || !allow_some(filter.get(), socket)) {
    return "cannot confine the decoder: the filter cannot be made";
  }
  if (const int error = seccomp_load(filter.get()); error != 0) {
    return "cannot confine the decoder: " + companion::error_text(-error);
  }
  return "";
}

}  // namespace ombrelta::sandbox
