#pragma once

#include <atomic>
#include <functional>
#include <thread>

namespace ombrelta::copymaker {

// SIGINT, SIGTERM and SIGHUP, handled on a thread of their own: the first
// one calls `on_signal` (which stops the run and removes its unfinished
// files), then ends the process by that same signal, as if it had not been
// caught. Make it before any other thread: the signals are blocked in the
// threads started after it, and in programs they start, which must unblock
// them (posix_spawnattr_setsigmask) to be stopped by them in turn.
class SignalStop {
 public:
  explicit SignalStop(std::function<void(int)> on_signal);
  ~SignalStop();
  SignalStop(const SignalStop&) = delete;
  SignalStop& operator=(const SignalStop&) = delete;

  // Once a signal came, waits for this object's thread to end the process
  // by it: a run the signal stopped must not end with an exit status, nor
  // print what a finished run prints. Returns at once when none came.
  void await_end() const;

 private:
  void wait();

  std::function<void(int)> on_signal_;
  int signals_ = -1;  // signalfd
  int wake_ = -1;     // eventfd that ends the waiting thread
  std::atomic<bool> caught_{false};
  std::thread thread_;
};

}  // namespace ombrelta::copymaker
