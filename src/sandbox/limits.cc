// Limits on a child process's memory and processor time, set by its parent.
#include "sandbox/limits.h"

#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>

#include "companion/files.h"

namespace ombrelta::sandbox {

namespace {

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kLimitAddressSpace = false;
#else
constexpr bool kLimitAddressSpace = true;
#endif

// Sets the soft limit `resource` of `pid` to `value`, no higher than its
// hard limit; the value set.
std::optional<std::uint64_t> set_soft(pid_t pid, int resource, std::uint64_t value) {
  rlimit old{};
  // The current limits are read first so that the hard limit stays as it is and only the soft one
  // moves.
  if (prlimit(pid, static_cast<__rlimit_resource>(resource), nullptr, &old) != 0) return {};
  rlimit now = old;
  // An infinite hard limit takes the value as given; otherwise the hard limit caps it. A wanted
  // 1.5 GB under a 1 GB hard limit sets 1 GB, and that capped value is returned.
  now.rlim_cur = old.rlim_max == RLIM_INFINITY ? value : std::min<rlim_t>(value, old.rlim_max);
  if (prlimit(pid, static_cast<__rlimit_resource>(resource), &now, nullptr) != 0) return {};
  return now.rlim_cur;
}

}  // namespace

std::string set_limits(pid_t pid, const WorkLimits& limits, SetLimits& set) {
  set = SetLimits{};
  if (limits.address_space && kLimitAddressSpace) {
    const std::optional<std::uint64_t> used = address_space_used(pid);
    if (!used) return "cannot read the decoder's memory: " + companion::error_text(errno);
    // The limit is counted from what the child has mapped now: 300 MB mapped plus a 1.2 GB
    // allowance gives a soft limit of 1.5 GB.
    const auto value = set_soft(pid, RLIMIT_AS, *used + *limits.address_space);
    if (!value) return "cannot limit the decoder's memory: " + companion::error_text(errno);
    set.address_space = *value;
  }
  if (limits.processor_seconds) {
    set.processor_used = processor_time_used(pid);
    if (set.processor_used < 0) {
      return "cannot read the decoder's processor time: " + companion::error_text(errno);
    }
    // RLIMIT_CPU counts whole seconds, so the time used is rounded up: 3.4 s used with 120 allowed
    // sets 124.
    const auto whole = static_cast<std::uint64_t>(std::ceil(set.processor_used));
    const auto value = set_soft(pid, RLIMIT_CPU, whole + *limits.processor_seconds);
    if (!value) return "cannot limit the decoder's processor time: " + companion::error_text(errno);
    set.processor_seconds = *value;
  }
  return "";
}

double processor_time_used(pid_t pid) {
  clockid_t clock;
  if (const int error = clock_getcpuclockid(pid, &clock); error != 0) {
    // clock_getcpuclockid returns its error instead of setting errno, so errno is set here for the
    // caller's message.
    errno = error;
    return -1;
  }
  timespec now{};
  if (clock_gettime(clock, &now) != 0) return -1;
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

std::optional<std::uint64_t> address_space_used(pid_t pid) {
  const std::string path = "/proc/" + std::to_string(pid) + "/statm";
  std::FILE* file = std::fopen(path.c_str(), "re");
  if (file == nullptr) return {};
  unsigned long long pages = 0;
  // The first field of statm is the total mapped size, in pages.
  const bool read = std::fscanf(file, "%llu", &pages) == 1;
  std::fclose(file);
  if (!read) {
    errno = EIO;
    return {};
  }
  // Pages times page size: 25000 pages of 4096 bytes are 102,400,000 bytes.
  return static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(sysconf(_SC_PAGESIZE));
}

}  // namespace ombrelta::sandbox
