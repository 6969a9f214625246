#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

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

}  // namespace ombrelta::testing
