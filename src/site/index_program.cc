// Runs the index program as a child process in a gallery's folder, and
// passes a stop on to the runs going on.
#include "site/index_program.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <climits>

#include "companion/files.h"
#include "companion/program.h"

extern char** environ;

namespace ombrelta::site {

namespace {

using companion::UniqueFd;

// All that `fd` holds, from its start.
std::string read_all(int fd) {
  std::string text;
  char block[65536];
  off_t offset = 0;
  for (;;) {
    const ssize_t n = pread(fd, block, sizeof block, offset);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return text;
    text.append(block, static_cast<std::size_t>(n));
    offset += n;
  }
}

// Starts the program in the folder open as `dir`, its output going to `out`.
int spawn(const std::string& path, int dir, int out, const sigset_t& mask, pid_t& pid) {
  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attr;
  posix_spawn_file_actions_init(&actions);
  posix_spawnattr_init(&attr);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, out, STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, out, STDERR_FILENO);
  posix_spawn_file_actions_addfchdir_np(&actions, dir);
  // The stop signals this program keeps blocked for its own signal thread
  // must reach the index program, which removes its unfinished pages on
  // them; a broken pipe ends it as it would any program.
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  posix_spawnattr_setsigmask(&attr, &mask);
  posix_spawnattr_setsigdefault(&attr, &defaults);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  char* argv[] = {const_cast<char*>(path.c_str()), nullptr};
  const int error = posix_spawn(&pid, path.c_str(), &actions, &attr, argv, environ);
  posix_spawnattr_destroy(&attr);
  posix_spawn_file_actions_destroy(&actions);
  return error;
}

}  // namespace

IndexProgram::IndexProgram(std::string path, const sigset_t& signal_mask, std::stop_token stop,
                           std::function<int()> stop_signal)
    : path_(std::move(path)),
      signal_mask_(signal_mask),
      stop_(std::move(stop)),
      on_stop_(stop_, [this, stop_signal = std::move(stop_signal)] {
        const int signal = stop_signal();
        this->stop(signal != 0 ? signal : SIGTERM);
      }) {}

IndexRunResult IndexProgram::run_in(int dir) {
  IndexRunResult result;
  const companion::UniqueFd out(memfd_create("ombrelta-console", MFD_CLOEXEC));
  if (!out) {
    result.start_error = companion::error_text(errno);
    return result;
  }
  pid_t pid = 0;
  {
    // Started under the lock: a stop either comes first, or finds it.
    const std::lock_guard lock(mutex_);
    if (stop_.stop_requested()) {
      result.start_error = "stopped";
      return result;
    }
    if (const int error = spawn(path_, dir, out.get(), signal_mask_, pid); error != 0) {
      result.start_error = companion::error_text(error);
      return result;
    }
    running_.insert(pid);
  }
  // Waited for without reaping it first: until it is forgotten, its
  // number names no other process that a stop could signal.
  // A failed wait is a failed run, never a success: its end is not known.
  siginfo_t info{};
  int waited = 0;
  while ((waited = waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT)) < 0 &&
         errno == EINTR) {
  }
  const int wait_error = waited < 0 ? errno : 0;
  {
    const std::lock_guard lock(mutex_);
    running_.erase(pid);
  }
  ended_.notify_all();
  int wstatus = 0;
  int reaped = 0;
  while ((reaped = waitpid(pid, &wstatus, 0)) < 0 && errno == EINTR) {
  }
  result.console = read_all(out.get());
  if (wait_error != 0 || reaped < 0) {
    result.wait_error = companion::error_text(wait_error != 0 ? wait_error : errno);
    return result;
  }
  if (WIFEXITED(wstatus)) result.status = WEXITSTATUS(wstatus);
  if (WIFSIGNALED(wstatus)) result.signal = WTERMSIG(wstatus);
  return result;
}

void IndexProgram::stop(int signal) {
  const std::lock_guard lock(mutex_);
  for (const pid_t pid : running_) kill(pid, signal);
}

bool IndexProgram::wait_for_runs(double seconds) {
  std::unique_lock lock(mutex_);
  return ended_.wait_for(lock, std::chrono::duration<double>(seconds),
                         [&] { return running_.empty(); });
}

std::string IndexProgram::absolute(const std::string& path) {
  if (path.starts_with('/')) return path;
  char folder[PATH_MAX];
  if (getcwd(folder, sizeof folder) == nullptr) return path;
  return std::string(folder) + "/" + path;
}

std::string IndexProgram::beside_this_program() {
  return companion::program_folder() + "/ombrelta";
}

std::string IndexProgram::check(const std::string& path) {
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) return companion::error_text(errno);
  if (!S_ISREG(st.st_mode)) return "not a file";
  if (access(path.c_str(), X_OK) != 0) return companion::error_text(errno);
  return "";
}

}  // namespace ombrelta::site
