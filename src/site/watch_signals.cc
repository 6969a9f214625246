// The stop and hangup signals of a watch.
#include "site/watch_signals.h"

#include <poll.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

namespace ombrelta::site {

WatchSignals::WatchSignals(companion::Stop& stop) : stop_(stop) {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGTERM);
  sigaddset(&set, SIGHUP);
  // The signals are blocked before the signal thread starts. That thread and any started later
  // inherit the mask, so the signals wait for signalfd instead of acting on the process.
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
  signals_ = companion::UniqueFd(signalfd(-1, &set, SFD_CLOEXEC));
  wake_ = companion::UniqueFd(eventfd(0, EFD_CLOEXEC));
  thread_ = std::thread([this] { wait(); });
}

WatchSignals::~WatchSignals() {
  const std::uint64_t one = 1;
  // One write to the eventfd makes poll report fds[1], which ends wait.
  if (write(wake_.get(), &one, sizeof one) < 0) {
    // Nothing to do: the thread then ends with the process.
  }
  thread_.join();
}

void WatchSignals::on_hangup(std::function<void()> hangup) {
  const std::lock_guard lock(mutex_);
  hangup_ = std::move(hangup);
}

void WatchSignals::wait() {
  for (;;) {
    pollfd fds[2] = {{signals_.get(), POLLIN, 0}, {wake_.get(), POLLIN, 0}};
    // An interrupted poll is retried; any other error ends the thread.
    if (poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    // The wake is checked first, so once it is set, pending signals are no longer read.
    if (fds[1].revents != 0) return;
    signalfd_siginfo info{};
    if (read(signals_.get(), &info, sizeof info) != sizeof info) continue;
    const int signal = static_cast<int>(info.ssi_signo);
    if (signal == SIGHUP) {
      const std::lock_guard lock(mutex_);
      // The hangup function is called under mutex_, so once on_hangup returns, an earlier function
      // is no longer running.
      if (hangup_) hangup_();
    } else {
      stop_.request(signal);
    }
  }
}

}  // namespace ombrelta::site
