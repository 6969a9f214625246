#pragma once

#include <signal.h>

#include <string_view>

namespace ombrelta::stop_signals {

// SIGINT, SIGTERM and SIGHUP end the run as they always did (by the signal's
// default action), but first remove the pages being written, so that a
// stopped run leaves every old page as it was. The handlers only call
// unlink() on names kept beforehand in fixed buffers, which is safe in a
// signal handler. A signal that was ignored when the program started stays
// ignored (nohup, a background job of a script).
void install();

// Keeps `name` (relative to the working folder) for removal by a stop
// signal until forget(slot); the slot, or -1 when the name does not fit or
// every slot is taken (then a stop leaves that file for the next run).
int remember(std::string_view name);
void forget(int slot);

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
