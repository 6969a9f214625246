#pragma once

#include <signal.h>

#include <array>

#include "platform/unfinished_slots.h"

namespace ombrelta::stop_signals {

// The signals that stop a run.
inline constexpr std::array<int, 3> kStopSignals = {SIGINT, SIGTERM, SIGHUP};

// SIGINT, SIGTERM and SIGHUP end the run as they always did (by the signal's
// default action), but first remove the pages being written, so that a
// stopped run leaves every old page as it was. The handlers only call
// unlink() on names kept beforehand in fixed buffers, which is safe in a
// signal handler. A signal that was ignored when the program started stays
// ignored (nohup, a background job of a script).
void install();

// Holds the stop signals back while it exists: a file created and
// remembered under it cannot be missed by a handler in between.
class Held {
 public:
  Held();
  ~Held();
  Held(const Held&) = delete;
  Held& operator=(const Held&) = delete;

 private:
  sigset_t old_;
};

}  // namespace ombrelta::stop_signals
