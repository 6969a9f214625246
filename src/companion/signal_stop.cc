#include "companion/signal_stop.h"

#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

namespace ombrelta::companion {

namespace {

// The stop signals the program was not started ignoring: a run under nohup,
// or put in the background by a script, goes on when they come, as the
// caller asked.
sigset_t stop_signals() {
  sigset_t set;
  sigemptyset(&set);
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
    struct sigaction action {};
    if (sigaction(signal, nullptr, &action) == 0 && action.sa_handler == SIG_IGN) continue;
    sigaddset(&set, signal);
  }
  return set;
}

}  // namespace

SignalStop::SignalStop() {
  const sigset_t set = stop_signals();
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
  signals_ = signalfd(-1, &set, SFD_CLOEXEC);
  wake_ = eventfd(0, EFD_CLOEXEC);
  thread_ = std::thread([this] { wait(); });
}

SignalStop::~SignalStop() {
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
                           const std::function<void(int)>& stop) {
  {
    const std::lock_guard lock(mutex_);
    stop_ = &stop;
  }
  work();
  {
    const std::lock_guard lock(mutex_);
    stop_ = nullptr;
  }
  // Stopped by a signal: this object's thread ends the process by it.
  if (!caught_) return;
  for (;;) pause();
}

void SignalStop::wait() {
  pollfd fds[2] = {{signals_, POLLIN, 0}, {wake_, POLLIN, 0}};
  for (;;) {
    if (poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (fds[1].revents != 0) return;
    signalfd_siginfo info{};
    if (read(signals_, &info, sizeof info) != sizeof info) continue;
    const int signal = static_cast<int>(info.ssi_signo);
    caught_ = true;
    {
      const std::lock_guard lock(mutex_);
      if (stop_ != nullptr) (*stop_)(signal);
    }
    // Dies of the signal: the caller sees how the program ended.
    ::signal(signal, SIG_DFL);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, signal);
    pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
    raise(signal);
    return;
  }
}

}  // namespace ombrelta::companion
