// Starting a worker program with its socket and nothing else.
#include "sandbox/spawn.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

// The child gets this process's environment, passed to posix_spawn unchanged.
extern char** environ;

namespace ombrelta::sandbox {

bool spawn_child(const std::vector<std::string>& command, int socket_fd, SpawnedChild& child,
                 std::string& why) {
  int sockets[2];
  // SOCK_SEQPACKET keeps each message's boundaries. SOCK_CLOEXEC keeps both ends out of the child,
  // except the copy that dup2 places at socket_fd, because a dup2 copy does not keep
  // close-on-exec.
  if (socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, sockets) != 0) {
    why = "cannot start the decoder: " + companion::error_text(errno);
    return false;
  }
  // Both ends, and the pipe ends below, close on every early return; only `mine` and `errors`
  // outlive a success, moved into `child`.
  companion::UniqueFd mine(sockets[0]);
  const companion::UniqueFd theirs(sockets[1]);
  int pipe_ends[2];
  if (pipe2(pipe_ends, O_CLOEXEC) != 0) {
    why = "cannot start the decoder: " + companion::error_text(errno);
    return false;
  }
  companion::UniqueFd errors(pipe_ends[0]);
  const companion::UniqueFd error_end(pipe_ends[1]);
  // The read end is non-blocking, so Worker::read_errors can drain it until a read returns no
  // data, without waiting.
  fcntl(errors.get(), F_SETFL, O_NONBLOCK);

  std::vector<char*> argv;
  // The pointers stay valid because `command` outlives the posix_spawn call.
  for (const std::string& word : command) argv.push_back(const_cast<char*>(word.c_str()));
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attr;
  posix_spawn_file_actions_init(&actions);
  posix_spawnattr_init(&attr);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, error_end.get(), STDERR_FILENO);
  posix_spawn_file_actions_adddup2(&actions, theirs.get(), socket_fd);
  sigset_t none;
  sigemptyset(&none);
  sigset_t all;
  sigfillset(&all);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setsigdefault(&attr, &all);
  posix_spawnattr_setpgroup(&attr, 0);
  posix_spawnattr_setflags(&attr,
                           POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETPGROUP);
  pid_t pid = -1;
  // argv[0] is used as a path as it stands, with no PATH search. posix_spawn returns its error
  // number instead of setting errno, hence error_text(error) below.
  const int error = posix_spawn(&pid, argv[0], &actions, &attr, argv.data(), environ);
  posix_spawnattr_destroy(&attr);
  posix_spawn_file_actions_destroy(&actions);
  if (error != 0) {
    why = "cannot start the decoder " + command[0] + ": " + companion::error_text(error);
    return false;
  }
  child.pid = pid;
  child.socket = std::move(mine);
  child.errors = std::move(errors);
  return true;
}

}  // namespace ombrelta::sandbox
