#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

#include "companion/files.h"

namespace ombrelta::sandbox {

// A child process started with nothing of its parent but what it is given.
struct SpawnedChild {
  pid_t pid = -1;
  companion::UniqueFd socket;  // the parent's end of the child's socket
  companion::UniqueFd errors;  // the read end of the child's standard error
};

// Starts the program `command[0]` with the arguments that follow, in a
// process group of its own (a Ctrl-C at the terminal is the parent's to
// pass on), every signal at its default and unblocked, standard input and
// output /dev/null, standard error a pipe to the parent and, as descriptor
// `socket_fd`, its end of a SOCK_SEQPACKET socket pair; no other
// descriptor of the parent (they are all close-on-exec). False and why when
// it cannot be started.
bool spawn_child(const std::vector<std::string>& command, int socket_fd, SpawnedChild& child,
                 std::string& why);

}  // namespace ombrelta::sandbox
