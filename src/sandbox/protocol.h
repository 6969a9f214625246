#pragma once

#include <cstddef>

namespace ombrelta::sandbox {

// The worker's end of its socket, in the worker: the one descriptor it is
// given beside standard input, output and error.
inline constexpr int kWorkerSocket = 3;

// What a message is, its first byte. A worker says kReady (or kStartFailed
// and why) once, then answers each kOrder with one kReply, or kOutOfMemory
// when the order ran out of memory and the worker lives on. kProbeOpen asks
// the worker to open a path and answers with what the open gave: it shows
// that the worker cannot open files.
enum class Kind : unsigned char {
  kReady = 1,
  kStartFailed,
  kOrder,
  kReply,
  kOutOfMemory,
  kProbeOpen,
};

// The largest message and the most descriptors one message carries. Orders
// and replies are small: pictures and copies go through descriptors.
inline constexpr std::size_t kMaxMessage = 64 * 1024;
inline constexpr std::size_t kMaxDescriptors = 16;

}  // namespace ombrelta::sandbox
