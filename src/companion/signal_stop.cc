// The stop by SIGINT, SIGTERM and SIGHUP, taken on a thread of its own.
#include "companion/signal_stop.h"

#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <system_error>

#include "companion/files.h"
#include "platform/stop_signals_posix.h"

namespace ombrelta::companion {

namespace {

// The stop signals the program was not started ignoring: a run under nohup,
// or put in the background by a script, goes on when they come, as the
// caller asked.
sigset_t stop_signals() {
  sigset_t set;
  sigemptyset(&set);
  for (const int signal : stop_signals::kStopSignals) {
    struct sigaction action {};
    if (sigaction(signal, nullptr, &action) == 0 && action.sa_handler == SIG_IGN) continue;
    sigaddset(&set, signal);
  }
  return set;
}

// Whether a call on another thread ended; shared with that thread, which
// may outlive the wait for it.
struct Ending {
  std::mutex mutex;
  std::condition_variable changed;
  bool ended = false;
};

}  // namespace

SignalStop::SignalStop(Stop& stop, std::string_view program) : stop_(stop) {
  const sigset_t set = stop_signals();
  if (const int error = pthread_sigmask(SIG_BLOCK, &set, &old_mask_); error != 0) {
    problem_ = "cannot be blocked: " + error_text(error);
    return;
  }
  signals_ = signalfd(-1, &set, SFD_CLOEXEC);
  if (signals_ < 0) problem_ = "cannot be read: " + error_text(errno);
  if (problem_.empty()) {
    wake_ = eventfd(0, EFD_CLOEXEC);
    if (wake_ < 0) problem_ = "cannot be waited for: " + error_text(errno);
  }
  if (problem_.empty()) {
    try {
      thread_ = std::thread([this] { wait(); });
    } catch (const std::system_error& error) {
      problem_ = "cannot be waited for: " + error_text(error.code().value());
    }
  }
  if (problem_.empty()) return;
  if (signals_ >= 0) close(signals_);
  if (wake_ >= 0) close(wake_);
  signals_ = wake_ = -1;
  pthread_sigmask(SIG_SETMASK, &old_mask_, nullptr);
  write_all(STDERR_FILENO, std::string(program) + ": the stop signals " + problem_ +
                               ": a stop ends the run at once\n");
}

SignalStop::~SignalStop() {
  if (!thread_.joinable()) return;
  const std::uint64_t one = 1;
  if (write(wake_, &one, sizeof one) < 0) {
    // The thread cannot be woken: it ends with the process.
    thread_.detach();
  } else {
    thread_.join();
  }
  close(signals_);
  close(wake_);
}

void SignalStop::stoppable(const std::function<void()>& work,
                           const std::function<void(int)>& settle,
                           const std::function<void(int)>& say) {
  {
    const std::lock_guard lock(mutex_);
    settle_ = &settle;
    say_ = &say;
  }
  work();
  {
    const std::lock_guard lock(mutex_);
    settle_ = say_ = nullptr;
    // Stopped by a signal: this object's thread ends the process by it,
    // `settle` and `say` still in use.
    if (!caught_) return;
  }
  for (;;) pause();
}

void SignalStop::wait() {
  pollfd fds[2] = {{signals_, POLLIN, 0}, {wake_, POLLIN, 0}};
  for (;;) {
    if (poll(fds, 2, -1) < 0) {
      // Short of memory for a moment: the signals stay blocked elsewhere,
      // so this thread must go on waiting for them.
      if (errno != EINTR) std::this_thread::sleep_for(std::chrono::milliseconds(10));
      continue;
    }
    if (fds[1].revents != 0) return;
    signalfd_siginfo info{};
    if (read(signals_, &info, sizeof info) != sizeof info) continue;
    end_by(static_cast<int>(info.ssi_signo));
    return;
  }
}

void SignalStop::end_by(int signal) {
  const std::function<void(int)>* settle = nullptr;
  const std::function<void(int)>* say = nullptr;
  {
    const std::lock_guard lock(mutex_);
    caught_ = true;
    settle = settle_;
    say = say_;
  }
  stop_.request(signal);
  if (settle != nullptr) (*settle)(signal);
  if (say != nullptr) {
    auto ending = std::make_shared<Ending>();
    try {
      std::thread([say, signal, ending] {
        (*say)(signal);
        const std::lock_guard lock(ending->mutex);
        ending->ended = true;
        ending->changed.notify_all();
      }).detach();
      std::unique_lock lock(ending->mutex);
      ending->changed.wait_for(lock, std::chrono::seconds(1), [&] { return ending->ended; });
    } catch (const std::system_error&) {
      // No thread to say it on: the stop goes unsaid.
    }
  }
  // Dies of the signal: the caller sees how the program ended.
  ::signal(signal, SIG_DFL);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, signal);
  pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
  raise(signal);
}

}  // namespace ombrelta::companion
