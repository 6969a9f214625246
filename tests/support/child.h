#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

#include "support/files.h"

namespace ombrelta::testing {

// Starts the program `words[0]` with the arguments that follow in `folder`,
// its standard input, output and error the open descriptors `in`, `out` and
// `err`; its process id. A child that cannot enter `folder` or open its input
// exits with 250, one that cannot start the program with 251.
pid_t start_child(const std::vector<std::string>& words, const std::string& folder, int in, int out,
                  int err);

// Waits for the child `pid` at most `seconds`, then kills it; its wait
// status, or nothing when it was killed at the deadline.
std::optional<int> wait_for_child(pid_t pid, int seconds);

// How a child ended, with what it wrote.
struct ChildRun {
  std::string out;  // standard output
  std::string err;  // standard error
  int status = -1;  // exit status; -1 when ended by a signal
  int signal = 0;   // the signal that ended it
};

// Waits for the child `pid` as wait_for_child() does, a kill at the deadline
// failing the test; how it ended, with its standard output and error read
// from the files "out" and "err" of `io` when one is given.
ChildRun wait_and_read(pid_t pid, int seconds, const TempDir* io);

// The summary line of a companion program's run, last on its standard
// output, without its time, which varies.
std::string summary(const ChildRun& run);

}  // namespace ombrelta::testing
