#pragma once

#include <signal.h>

#include <functional>
#include <mutex>
#include <stop_token>
#include <string>
#include <string_view>
#include <thread>

#include "companion/stop.h"

namespace ombrelta::companion {

// SIGINT, SIGTERM and SIGHUP (those not ignored when the program started,
// which stay ignored), handled on a thread of their own: the first one
// requests the program's stop, says so (see stoppable()), then ends the
// process by that same signal, as if it had not been caught. Make it before
// any other thread: the signals are blocked in the threads started after it,
// and in programs they start, which must unblock them
// (posix_spawnattr_setsigmask) to be stopped by them in turn.
class SignalStop {
 public:
  // On the first stop signal, keeps it in `stop` and requests the stop: the
  // parts of the work that hold its token stop what they do (their stop
  // callbacks run on this object's thread, under none of its locks). When
  // the signals cannot be handled, says so on standard error, after
  // `program` and a colon.
  SignalStop(Stop& stop, std::string_view program);
  ~SignalStop();
  SignalStop(const SignalStop&) = delete;
  SignalStop& operator=(const SignalStop&) = delete;

  // Why the stop signals cannot be handled; empty when they are. They are
  // then left unblocked: a signal ends the run at once, as any program.
  const std::string& problem() const { return problem_; }

  // Calls `work`. After a stop signal it does not return: once the stop is
  // requested, `settle` is called with the signal (it waits, for a time of
  // its own choosing, for what the stop set going to end), then `say` (it
  // says that the run was stopped) on a thread of its own, given at most a
  // second, and the process ends by the signal, as a run the signal stopped
  // must not end with an exit status, nor print what a finished run prints.
  // A line that cannot be written (standard error a full pipe nobody reads,
  // a paused terminal) never keeps the program from ending.
  void stoppable(const std::function<void()>& work, const std::function<void(int)>& settle,
                 const std::function<void(int)>& say);

 private:
  void wait();
  void end_by(int signal);

  Stop& stop_;
  std::string problem_;
  sigset_t old_mask_{};
  int signals_ = -1;  // signalfd
  int wake_ = -1;     // eventfd that ends the waiting thread
  // Lock order: mutex_ is taken alone; nothing is called under it.
  std::mutex mutex_;
  // While stoppable() runs:
  const std::function<void(int)>* settle_ = nullptr;
  const std::function<void(int)>* say_ = nullptr;
  bool caught_ = false;
  std::thread thread_;
};

}  // namespace ombrelta::companion
