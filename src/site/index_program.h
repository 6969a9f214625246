#pragma once

#include <signal.h>
#include <sys/types.h>

#include <condition_variable>
#include <mutex>
#include <set>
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

// The index program, run as a program in gallery folders: standard input
// from /dev/null, so that the wait for Enter after case warnings returns at
// once. Runs started from any thread; stop() passes a signal on to every run
// going on and lets no new one start.
class IndexProgram {
 public:
  // `signal_mask`: the signals the runs start with blocked (those of this
  // program before it blocked its stop signals).
  IndexProgram(std::string path, const sigset_t& signal_mask);

  // Runs it in the folder open as `dir`.
  IndexRunResult run_in(int dir);
  void stop(int signal);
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
  std::string path_;
  sigset_t signal_mask_;
  std::mutex mutex_;
  std::condition_variable ended_;
  std::set<pid_t> running_;
  bool stopped_ = false;
};

}  // namespace ombrelta::site
