#pragma once

#include <signal.h>
#include <sys/types.h>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <set>
#include <stop_token>
#include <string>

#include "site/index_runner.h"

namespace ombrelta::site {

// The index program, run as a program in gallery folders: standard input
// from /dev/null, so that the wait for Enter after case warnings returns at
// once. Runs started from any thread; the stop of `stop` passes the signal
// `stop_signal` gives (SIGTERM when it gives 0) on to every run going on and
// lets no new one start.
class IndexProgram final : public IndexRunner {
 public:
  // `signal_mask`: the signals the runs start with blocked (those of this
  // program before it blocked its stop signals).
  IndexProgram(std::string path, const sigset_t& signal_mask, std::stop_token stop,
               std::function<int()> stop_signal);

  IndexRunResult run_in(int dir) override;
  // Waits up to `seconds` for the runs going on to end; false when some
  // still run.
  bool wait_for_runs(double seconds);

  // The index program beside this program's own executable.
  static std::string beside_this_program();
  // `path` made absolute: the runs start in other folders.
  static std::string absolute(const std::string& path);
  // Why `path` cannot be run, or an empty text.
  static std::string check(const std::string& path);

 private:
  void stop(int signal);

  std::string path_;
  sigset_t signal_mask_;
  std::stop_token stop_;
  // Taken alone: runs are started and signalled under it, nothing printed.
  std::mutex mutex_;
  std::condition_variable ended_;
  std::set<pid_t> running_;
  std::stop_callback<std::function<void()>> on_stop_;  // last: it uses the others
};

}  // namespace ombrelta::site
