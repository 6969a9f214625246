#include "companion/memory.h"

#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>

namespace ombrelta::companion {

namespace {

std::optional<std::uint64_t> soft_limit(int resource) {
  rlimit limit{};
  if (getrlimit(resource, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return std::nullopt;
  return static_cast<std::uint64_t>(limit.rlim_cur);
}

// MemAvailable of /proc/meminfo, in bytes.
std::optional<std::uint64_t> mem_available() {
  std::FILE* file = std::fopen("/proc/meminfo", "re");
  if (file == nullptr) return std::nullopt;
  std::optional<std::uint64_t> found;
  char line[256];
  unsigned long long kib = 0;
  while (std::fgets(line, sizeof line, file) != nullptr) {
    if (std::sscanf(line, "MemAvailable: %llu kB", &kib) == 1) {
      found = static_cast<std::uint64_t>(kib) * 1024;
      break;
    }
  }
  std::fclose(file);
  return found;
}

std::optional<std::uint64_t> free_pages() {
  const long pages = sysconf(_SC_AVPHYS_PAGES);
  const long page = sysconf(_SC_PAGESIZE);
  if (pages <= 0 || page <= 0) return std::nullopt;
  return static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(page);
}

}  // namespace

void give_back_large_buffers() {
  // Blocks of 1 MiB and more are mapped on their own and unmapped when freed;
  // setting the threshold also stops glibc from raising it.
  mallopt(M_MMAP_THRESHOLD, 1 << 20);
}

MemoryLimits memory_limits() {
  MemoryLimits limits;
  limits.address_space = soft_limit(RLIMIT_AS);
  limits.data = soft_limit(RLIMIT_DATA);
  limits.available = mem_available();
  if (!limits.available) limits.available = free_pages();
  return limits;
}

}  // namespace ombrelta::companion
