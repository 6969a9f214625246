// refuse-calls CALL[,CALL...] PROGRAM [ARGUMENT...]: runs the program with
// the named system calls failing with EPERM, as a file system that refuses
// them would (fchmod, utimensat).
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Only these names are accepted on the command line. Each maps to the call's number for the
// architecture built for, and main rejects any other name, an empty one included.
const std::map<std::string, int> kCalls = {{"fchmod", __NR_fchmod}, {"utimensat", __NR_utimensat}};

#if defined(__x86_64__)
// The filter compares each call's architecture with this value. A call made under any other
// architecture falls through to the first ALLOW.
constexpr unsigned kArch = AUDIT_ARCH_X86_64;
#elif defined(__aarch64__)
constexpr unsigned kArch = AUDIT_ARCH_AARCH64;
#else
#error "refuse-calls knows x86-64 and AArch64 only"
#endif

bool refuse(const std::vector<int>& calls) {
  std::vector<sock_filter> filter = {
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, kArch, 1, 0),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
  };
  for (const int call : calls) {
    // On a match the jump falls through to the next instruction, which fails the call with EPERM.
    // Otherwise it skips that one instruction. Two calls make 4 + 2 × 2 + 1 = 9 instructions.
    filter.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, static_cast<unsigned>(call), 0, 1));
    filter.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EPERM));
  }
  filter.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW));
  const sock_fprog program{static_cast<unsigned short>(filter.size()), filter.data()};
  // No-new-privileges is set first so that an unprivileged process may install the filter. The
  // filter then stays in force across the execv below.
  return prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
         prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: refuse-calls CALL[,CALL...] PROGRAM [ARGUMENT...]\n");
    return 2;
  }
  std::vector<int> calls;
  std::istringstream names(argv[1]);
  for (std::string name; std::getline(names, name, ',');) {
    const auto it = kCalls.find(name);
    if (it == kCalls.end()) {
      std::fprintf(stderr, "refuse-calls: unknown call %s\n", name.c_str());
      return 2;
    }
    calls.push_back(it->second);
  }
  if (!refuse(calls)) {
    std::perror("refuse-calls");
    return 2;
  }
  // argv + 2 hands the program its own path as its first argument. execv returns only when it
  // fails.
  execv(argv[2], argv + 2);
  std::perror(argv[2]);
  return 2;
}
