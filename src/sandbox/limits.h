#pragma once

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>

namespace ombrelta::sandbox {

// What one piece of work in a child process may take, beyond what the
// child holds when it is given the work.
struct WorkLimits {
  std::optional<std::uint64_t> address_space;      // bytes
  std::optional<std::uint64_t> processor_seconds;  // of processor time
};

// The limits as set on the child: its soft RLIMIT_AS and RLIMIT_CPU (0 for
// none set), and the processor time it had used when they were set.
struct SetLimits {
  std::uint64_t address_space = 0;
  std::uint64_t processor_seconds = 0;
  double processor_used = 0;
};

// Sets `limits` on the running child `pid` (prlimit), as soft limits under
// its hard ones, for the work it is given now: the address space it has
// mapped plus the allowance, the processor time it has used plus the
// allowance. A child over its address space fails to allocate; one over
// its processor time gets SIGXCPU, which ends it. Address space is not
// limited in a build with AddressSanitizer or ThreadSanitizer, which map
// terabytes for their own use. Why they cannot be set, or an empty text.
std::string set_limits(pid_t pid, const WorkLimits& limits, SetLimits& set);

// The processor time the child `pid` has used, in seconds; a negative
// number when it cannot be known.
double processor_time_used(pid_t pid);

// The address space the child `pid` has mapped, in bytes; nothing when it
// cannot be known.
std::optional<std::uint64_t> address_space_used(pid_t pid);

}  // namespace ombrelta::sandbox
