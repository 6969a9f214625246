#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace ombrelta::sandbox {

// How a worker busy on an order ended, as its parent saw it.
struct Ending {
  enum class Cause {
    kExited,         // it exited (`number` the status) before replying
    kSignal,         // a signal (`number`) ended it
    kMemory,         // it ran out of the address space it was allowed
    kProcessorTime,  // it used up the processor time it was allowed
    kStalled,        // it made no progress for `allowance` seconds, and was killed
    kNonsense,       // it said something out of the protocol, and was killed
  };
  Cause cause = Cause::kExited;
  int number = 0;
  std::uint64_t allowance = 0;  // the allowance it broke, bytes or seconds
  std::string last_words;       // the last line it wrote on standard error
};

// Why the order failed: "the decoder ended on signal 6 (SIGABRT):
// image library: ...", "over the 1.2 GB this picture may use", "over 120 s
// of processor time".
std::string ending_reason(const Ending& ending);

// True when a worker's last words say an allocation failed: GLib ends the
// process so ("failed to allocate N bytes"), as does a C++ program after
// std::bad_alloc.
bool says_out_of_memory(std::string_view last_words);

// The last line of `text` holding more than blanks, at most `most` bytes
// of its end, every control byte shown as '?'.
std::string last_line(std::string_view text, std::size_t most = 200);

}  // namespace ombrelta::sandbox
