// Runs ffmpeg and ffprobe as children: limited, watched and killed at a stop.
#include "videos/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "companion/files.h"

extern char** environ;

namespace ombrelta::videos {

namespace {

using companion::UniqueFd;

// What of a child's standard error is kept: its last lines say why it failed.
constexpr std::size_t kKeptErrors = 8192;

struct Pipe {
  UniqueFd read;
  UniqueFd write;
};

bool make_pipe(Pipe& pipe) {
  int ends[2];
  if (pipe2(ends, O_CLOEXEC) != 0) return false;
  pipe.read = UniqueFd(ends[0]);
  pipe.write = UniqueFd(ends[1]);
  return true;
}

// In the child, between fork and exec: only calls that are safe there.
// `from[i]` becomes descriptor i; `report` (close-on-exec) gets errno when
// the program cannot be run.
[[noreturn]] void become_child(const std::vector<int>& from, int report, int above,
                               const ChildLimits& limits, pid_t parent, const char* program,
                               char* const* argv) {
  setpgid(0, 0);
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (getppid() != parent) _exit(127);
  // Out of the way of the numbers they take, then into place.
  const std::size_t n = from.size();
  int moved[64];
  for (std::size_t i = 0; i < n; ++i) moved[i] = fcntl(from[i], F_DUPFD, above);
  const int status = fcntl(report, F_DUPFD_CLOEXEC, above);
  int report_to = status >= 0 ? status : report;
  int error = 0;
  for (std::size_t i = 0; i < n && error == 0; ++i) {
    if (moved[i] < 0 || dup2(moved[i], static_cast<int>(i)) < 0) error = errno;
  }
  if (error == 0 && (status < 0 || dup2(status, static_cast<int>(n)) < 0)) error = errno;
  if (error == 0) {
    report_to = static_cast<int>(n);
    fcntl(report_to, F_SETFD, FD_CLOEXEC);
    close_range(static_cast<unsigned>(n) + 1, ~0U, 0);
    const rlimit memory{limits.address_space, limits.address_space};
    // The soft limit sends SIGXCPU, the hard one, a little later, SIGKILL.
    const rlimit processor{limits.processor_seconds, limits.processor_seconds + 5};
    const rlimit no_core{0, 0};
    if ((limits.address_space != 0 && setrlimit(RLIMIT_AS, &memory) != 0) ||
        (limits.processor_seconds != 0 && setrlimit(RLIMIT_CPU, &processor) != 0) ||
        setrlimit(RLIMIT_CORE, &no_core) != 0 || prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0) {
      error = errno;
    }
  }
  if (error == 0) {
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    signal(SIGPIPE, SIG_DFL);
    execve(program, argv, environ);
    error = errno;
  }
  [[maybe_unused]] const ssize_t written = write(report_to, &error, sizeof error);
  _exit(127);
}

// The errno that the child reported before its exec, or 0 when it ran.
int start_error(int report) {
  int error = 0;
  ssize_t n = 0;
  while ((n = read(report, &error, sizeof error)) < 0 && errno == EINTR) {
  }
  return n == sizeof error ? error : 0;
}

// The child, killed by the stop while it runs and not yet reaped.
struct Watch {
  std::mutex mutex;
  pid_t pid = 0;  // 0 once it is reaped or about to be
  bool killed = false;
  void kill_it() {
    const std::lock_guard lock(mutex);
    if (pid == 0) return;
    kill(-pid, SIGKILL);
    kill(pid, SIGKILL);
    killed = true;
  }
};

// Reads standard output and error until both end.
void read_both(int out, int err, const OutputReader& output, std::string& errors, Watch& watch) {
  pollfd fds[2] = {{out, POLLIN, 0}, {err, POLLIN, 0}};
  bool reading_output = true;
  char block[65536];
  while (fds[0].fd >= 0 || fds[1].fd >= 0) {
    if (poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      watch.kill_it();
      return;
    }
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      const ssize_t n = read(fds[i].fd, block, sizeof block);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        fds[i].fd = -1;
        continue;
      }
      const std::string_view piece(block, static_cast<std::size_t>(n));
      if (i == 1) {
        errors += piece;
        if (errors.size() > 2 * kKeptErrors) errors.erase(0, errors.size() - kKeptErrors);
      } else if (reading_output && !output(piece)) {
        reading_output = false;
        watch.kill_it();
      }
    }
  }
  if (errors.size() > kKeptErrors) errors.erase(0, errors.size() - kKeptErrors);
}

}  // namespace

ChildEnd run_child(const ChildCommand& command, const OutputReader& output, std::stop_token stop) {
  ChildEnd end;
  if (stop.stop_requested()) {
    end.kind = ChildEnd::Kind::kStopped;
    return end;
  }
  if (command.descriptors.size() > 32) {
    end.start_error = "too many descriptors";
    return end;
  }
  Pipe out, err, report;
  const UniqueFd null(open("/dev/null", O_RDONLY | O_CLOEXEC));
  if (!null || !make_pipe(out) || !make_pipe(err) || !make_pipe(report)) {
    end.start_error = companion::error_text(errno);
    return end;
  }
  std::vector<int> from = {null.get(), out.write.get(), err.write.get()};
  from.insert(from.end(), command.descriptors.begin(), command.descriptors.end());
  int above = static_cast<int>(from.size()) + 1;
  for (const int fd : from) above = std::max(above, fd + 1);
  above = std::max(above, report.write.get() + 1);

  std::vector<std::string> words = {command.program};
  words.insert(words.end(), command.arguments.begin(), command.arguments.end());
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);

  Watch watch;
  const pid_t parent = getpid();
  const pid_t pid = fork();
  if (pid < 0) {
    end.start_error = companion::error_text(errno);
    return end;
  }
  if (pid == 0)
    become_child(from, report.write.get(), above, command.limits, parent, command.program.c_str(),
                 argv.data());
  setpgid(pid, pid);  // whichever of the two comes first
  {
    const std::lock_guard lock(watch.mutex);
    watch.pid = pid;
  }
  out.write = UniqueFd();
  err.write = UniqueFd();
  report.write = UniqueFd();
  // Made after the pid is known: a stop already requested kills it here.
  const std::stop_callback on_stop(stop, [&watch] { watch.kill_it(); });

  const int error = start_error(report.read.get());
  read_both(out.read.get(), err.read.get(), output, end.errors, watch);
  // Waited for without reaping it first: until it is forgotten, its number
  // names no other process that the stop could kill.
  siginfo_t info{};
  while (waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT) < 0 && errno == EINTR) {
  }
  bool killed = false;
  {
    const std::lock_guard lock(watch.mutex);
    watch.pid = 0;
    killed = watch.killed;
  }
  int status = 0;
  rusage usage{};
  while (wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {
  }
  end.processor_seconds = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                          double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
  if (error != 0) {
    end.kind = ChildEnd::Kind::kNotStarted;
    end.start_error = companion::error_text(error);
  } else if (killed && stop.stop_requested()) {
    end.kind = ChildEnd::Kind::kStopped;
  } else if (WIFEXITED(status)) {
    end.kind = ChildEnd::Kind::kExited;
    end.status = WEXITSTATUS(status);
  } else {
    end.kind = ChildEnd::Kind::kSignalled;
    end.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
  }
  return end;
}

std::string find_program(const std::string& name) {
  if (name.find('/') != std::string::npos) return name;
  const char* path = std::getenv("PATH");
  std::string_view folders = path != nullptr ? path : "/usr/local/bin:/usr/bin:/bin";
  while (!folders.empty()) {
    const std::size_t colon = folders.find(':');
    std::string folder(folders.substr(0, colon));
    folders = colon == std::string_view::npos ? "" : folders.substr(colon + 1);
    if (folder.empty()) continue;
    const std::string candidate = folder + "/" + name;
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return name;
}

}  // namespace ombrelta::videos
