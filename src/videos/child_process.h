#pragma once

#include <functional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "videos/child_limits.h"

namespace ombrelta::videos {

// One program to run as a child.
struct ChildCommand {
  std::string program;                 // its path, run as it is (no search)
  std::vector<std::string> arguments;  // after its name
  // Open descriptors of this process that become the child's 3, 4, ...:
  // with standard input from /dev/null and its standard output and error
  // read by this process, the only ones it has.
  std::vector<int> descriptors;
  ChildLimits limits;
};

// How a child ended.
struct ChildEnd {
  enum class Kind {
    kExited,      // with `status`
    kSignalled,   // by `signal`
    kNotStarted,  // `start_error` says why
    kStopped,     // killed at the stop
  };
  Kind kind = Kind::kNotStarted;
  int status = -1;
  int signal = 0;
  std::string start_error;
  std::string errors;            // the end of what it wrote to its standard error
  double processor_seconds = 0;  // of all its threads
};

// Takes each piece of the child's standard output as it comes; false to
// have the child killed (it printed too much, say).
using OutputReader = std::function<bool(std::string_view)>;

// Runs `command` and waits for its end. The child starts in a process group
// of its own with every signal unblocked, no new privileges (no set-user-ID
// program gains any), `command.limits` and no core file, and is killed when
// this process dies. At the stop it is killed at once, and this returns
// only once it has ended: nothing is left running.
ChildEnd run_child(const ChildCommand& command, const OutputReader& output, std::stop_token stop);

// The first path of `name` in the folders of PATH that this process may
// run, else `name` itself.
std::string find_program(const std::string& name);

}  // namespace ombrelta::videos
