#pragma once

#include <signal.h>
#include <sys/types.h>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <set>
#include <stop_token>
#include <string>

#include "companion/stop.h"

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

// The index program, run as a program in gallery folders: standard input
// from /dev/null, so that the wait for Enter after case warnings returns at
// once. Runs started from any thread; the stop of `stop` passes its signal
// (SIGTERM when none came) on to every run going on and lets no new one
// start.
class IndexProgram {
 public:
  // `signal_mask`: the signals the runs start with blocked (those of this
  // program before it blocked its stop signals).
  IndexProgram(std::string path, const sigset_t& signal_mask, const companion::Stop& stop);

  // Runs it in the folder open as `dir`.
  IndexRunResult run_in(int dir);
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
