#pragma once

#include <string>

namespace ombrelta::site {

// How one run of the index program ended, and what it printed (standard
// output and standard error as they came, in one text).
struct IndexRunResult {
  int status = -1;  // exit status; -1 when it did not exit
  int signal = 0;   // the signal that ended it
  std::string console;
  std::string start_error;  // why it could not be started
  std::string wait_error;   // why its end could not be seen
  bool ok() const { return status == 0; }
};

// Runs the index program in gallery folders, from any thread.
class IndexRunner {
 public:
  virtual ~IndexRunner() = default;
  // Runs it in the folder open as `dir` and waits for its end.
  virtual IndexRunResult run_in(int dir) = 0;
};

}  // namespace ombrelta::site
