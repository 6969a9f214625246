#include "platform/stop_signals_posix.h"

#include <unistd.h>

#include <array>
#include <cerrno>

namespace ombrelta::stop_signals {

namespace {

void remove_unfinished_and_stop(int signal_number) {
  const int saved = errno;
  for (Slot& slot : unfinished_slots) {
    if (slot.used.load()) unlink(slot.name);
  }
  errno = saved;
  // The disposition is the default again (SA_RESETHAND): the signal, raised
  // once more, ends the program as it would have without this handler.
  raise(signal_number);
}

sigset_t stop_set() {
  sigset_t set;
  sigemptyset(&set);
  for (int s : kStopSignals) sigaddset(&set, s);
  return set;
}

}  // namespace

void install() {
  for (int s : kStopSignals) {
    struct sigaction old {};
    if (sigaction(s, nullptr, &old) != 0 || old.sa_handler == SIG_IGN) continue;
    struct sigaction action {};
    action.sa_handler = remove_unfinished_and_stop;
    action.sa_flags = SA_RESETHAND | SA_RESTART;
    action.sa_mask = stop_set();
    sigaction(s, &action, nullptr);
  }
}

Held::Held() {
  const sigset_t set = stop_set();
  sigprocmask(SIG_BLOCK, &set, &old_);
}

Held::~Held() { sigprocmask(SIG_SETMASK, &old_, nullptr); }

}  // namespace ombrelta::stop_signals
