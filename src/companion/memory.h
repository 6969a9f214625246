#pragma once

#include <cstdint>
#include <optional>

namespace ombrelta::companion {

// Makes the C library give the large buffers of a decoded picture back to
// the system as soon as they are freed. By default glibc keeps them, in a
// heap of each thread that decoded one, once it has freed the first: memory
// would then follow the number of threads times the largest pictures twice
// over, not the pictures being worked on. Call it first thing.
void give_back_large_buffers();

// How much memory this process may take, each in bytes; nothing where there
// is no limit, or it cannot be known.
struct MemoryLimits {
  std::optional<std::uint64_t> address_space;  // the soft RLIMIT_AS
  std::optional<std::uint64_t> data;           // the soft RLIMIT_DATA
  std::optional<std::uint64_t> available;      // the machine's available memory
};

// Asks the system, once: its limits on this process and the memory the
// machine has available (MemAvailable, else its free pages).
MemoryLimits memory_limits();

}  // namespace ombrelta::companion
