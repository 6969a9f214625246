// The program's own standard output and error, as the reporters write them.
#include "progress/streams.h"

#include <unistd.h>

#include "progress/write_text.h"

namespace ombrelta::progress {

Streams standard_streams(const Stopwatch& stopwatch) {
  return Streams{[](std::string_view text) { write_text(STDOUT_FILENO, text); },
                 [](std::string_view text) { write_text(STDERR_FILENO, text); },
                 isatty(STDERR_FILENO) == 1, [&stopwatch] { return stopwatch.seconds(); }};
}

}  // namespace ombrelta::progress
