#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <stop_token>
#include <string>

#include "companion/memory.h"
#include "companion/result.h"

namespace ombrelta::copymaker {

// What the program and the image library take beside the decodes: the
// program's own memory (a run of one worker on small photographs works
// within 200 MB of address space), and per worker the address space its
// thread reserves: an 8 MiB stack, and a 64 MiB heap of the C library.
inline constexpr std::uint64_t kProgramReserve = 256ull << 20;
inline constexpr std::uint64_t kWorkerReserve = 72ull << 20;

// The bytes the decodes of a run with `jobs` workers may take at once: the
// least of the process's limits and the machine's available memory, less
// what the program needs beside them; 0 when that leaves nothing.
std::uint64_t decode_budget(const companion::MemoryLimits& limits, int jobs);

// Admits decodes while their cost fits beside the running ones within a
// budget, so that no decode runs the process out of memory: the image
// library ends the whole process when it cannot allocate. A plain count of
// the bytes admitted; what a decode costs is the image library's to say.
class DecodeMemory {
 public:
  // A decode waiting its turn ends its wait when `stop` is requested.
  DecodeMemory(std::uint64_t budget, std::stop_token stop);

  std::uint64_t budget() const { return budget_; }

  // Waits until `bytes` fit beside the decodes admitted and not yet
  // released, then counts them: done. Failed at once when `bytes` alone are
  // more than the budget ("need 1.0 GB to decode, more than the 809 MB
  // this run may use"); stopped when the run is stopped first.
  companion::Result<> admit(std::uint64_t bytes);

  // Gives back what an admitted decode took.
  void release(std::uint64_t bytes);

  // Bytes admitted and not yet released.
  std::uint64_t in_use() const;

 private:
  const std::uint64_t budget_;
  const std::stop_token stop_;
  mutable std::mutex mutex_;
  std::condition_variable_any released_;
  std::uint64_t in_use_ = 0;
};

// An admitted decode's bytes, given back when it ends.
class AdmittedDecode {
 public:
  AdmittedDecode(DecodeMemory& memory, std::uint64_t bytes) : memory_(memory), bytes_(bytes) {}
  ~AdmittedDecode() { memory_.release(bytes_); }
  AdmittedDecode(const AdmittedDecode&) = delete;
  AdmittedDecode& operator=(const AdmittedDecode&) = delete;

 private:
  DecodeMemory& memory_;
  std::uint64_t bytes_;
};

// Bytes as said to people: "784 MB", "3.2 GB".
std::string bytes_text(std::uint64_t bytes);

}  // namespace ombrelta::copymaker
