#pragma once

#include <atomic>
#include <functional>
#include <mutex>
#include <thread>

namespace ombrelta::companion {

// SIGINT, SIGTERM and SIGHUP (those not ignored when the program started,
// which stay ignored), handled on a thread of their own: the first
// one stops the work under way, if any (see stoppable()), then ends the
// process by that same signal, as if it had not been caught. Make it before
// any other thread: the signals are blocked in the threads started after it,
// and in programs they start, which must unblock them
// (posix_spawnattr_setsigmask) to be stopped by them in turn.
class SignalStop {
 public:
  SignalStop();
  ~SignalStop();
  SignalStop(const SignalStop&) = delete;
  SignalStop& operator=(const SignalStop&) = delete;

  // Calls `work`; a signal that comes meanwhile calls `stop` (which stops the
  // work and removes its unfinished files). After a signal it does not return:
  // the process ends by the signal, as a run the signal stopped must not end
  // with an exit status, nor print what a finished run prints.
  void stoppable(const std::function<void()>& work, const std::function<void(int)>& stop);

 private:
  void wait();

  std::mutex mutex_;
  const std::function<void(int)>* stop_ = nullptr;  // while stoppable() runs
  int signals_ = -1;                                // signalfd
  int wake_ = -1;                                   // eventfd that ends the waiting thread
  std::atomic<bool> caught_{false};
  std::thread thread_;
};

}  // namespace ombrelta::companion
