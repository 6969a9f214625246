#pragma once

#include <map>
#include <string>
#include <vector>

#include "support/banner.h"
#include "support/files.h"

namespace ombrelta::e2e {

using testing::kBanner;
using testing::TempDir;

// The name under which a file must be stored for the program under test to
// see `path` byte for byte. Under Wine (run with LC_ALL=C.UTF-8) the Windows
// program sees the UTF-8 names of Linux in the Windows code page 1252, where
// every byte from 0xA0 up is the same character as in Latin-1: such a byte is
// stored as its UTF-8 form. Elsewhere the path itself.
std::string on_disk(const std::string& path);

// The files of a test, named as the program under test sees them.
inline void make_dir(const std::string& path) { testing::make_dir(on_disk(path)); }
inline void write_file(const std::string& path, const std::string& bytes) {
  testing::write_file(on_disk(path), bytes);
}
inline std::string read_file(const std::string& path) { return testing::read_file(on_disk(path)); }
inline bool exists(const std::string& path) { return testing::exists(on_disk(path)); }

// The exit status the sanitizer build gives on a report (scripts/test-sanitize
// sets it); no run of the program ends with it.
inline constexpr int kSanitizerExit = 86;

struct RunResult {
  std::string out;  // standard output, byte for byte (Windows console line ends as "\n")
  int status = -1;  // exit status; -1 when the run was killed
};

// `page` with the date and time of its footer (the time of the run) taken
// out: pages of two runs over the same folder are then equal.
std::string without_run_time(std::string page);

// Files by name with their bytes.
using Files = std::map<std::string, std::string>;
// Empty when `actual` holds exactly the files of `expected`, else the first
// difference in a few words (no pages of megabytes in a test's output).
std::string difference(const Files& expected, const Files& actual);

// True when the binary under test is built with the sanitizers
// (OMBRELTA_SANITIZE), which cannot run under a small address-space limit.
bool sanitized_build();

// True when the binary under test is the Windows program run under Wine
// (OMBRELTA_RUNNER=wine): tests of behaviour that Wine cannot show the way
// Windows or Linux does skip themselves with the reason.
bool under_wine();

// Runs the ombrelta binary in `folder` with `args`, feeding `input` to its
// standard input. A run that takes longer than `seconds` is killed.
RunResult run_ombrelta(const std::string& folder, const std::vector<std::string>& args = {},
                       const std::string& input = "", int seconds = 60);

// The same with standard output going to `out_path` (say /dev/full); returns
// the exit status, -1 when the run was killed.
int run_ombrelta_to(const std::string& folder, const std::string& out_path,
                    const std::vector<std::string>& args = {}, int seconds = 60);

// The same with standard output into a pipe whose reading end is closed
// before the run starts.
int run_ombrelta_to_closed_pipe(const std::string& folder,
                                const std::vector<std::string>& args = {}, int seconds = 60);

// What a run in the background gets besides its folder.
struct RunSetup {
  std::vector<std::string> args;
  int out = -1;                  // standard output: this descriptor, else a file kept
  unsigned long open_files = 0;  // a limit of open files (ulimit -n) when not 0
  unsigned long memory_kib = 0;  // a limit of address space (ulimit -v) when not 0
  bool stopped = false;          // the run waits for go() before it starts
};

// A run in the background, for tests that stop it, hold it or race it.
// Standard input is empty; standard error is kept. A run still going when
// the object ends is killed.
class BackgroundRun {
 public:
  struct End {
    int status = -1;  // exit status, -1 when a signal ended the run
    int signal = 0;   // the signal that ended it, 0 when it exited
    std::string out;  // standard output when it went to a file (line ends as "\n")
    std::string err;  // standard error (line ends as "\n")
  };

  explicit BackgroundRun(const std::string& folder, const RunSetup& setup = {});
  ~BackgroundRun();
  BackgroundRun(const BackgroundRun&) = delete;
  BackgroundRun& operator=(const BackgroundRun&) = delete;

  // Starts a run made with `stopped`: runs started together really overlap.
  void go();
  void signal(int number);
  // Standard error so far.
  std::string err_so_far() const;
  // Waits for the end, at most `seconds`, then kills the run (a test
  // failure). A sanitizer report fails the test too.
  End wait(int seconds = 60);

 private:
  TempDir io_;
  int pid_ = -1;
  bool out_to_file_ = true;
};

}  // namespace ombrelta::e2e
