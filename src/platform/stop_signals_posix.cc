#include "platform/stop_signals_posix.h"

#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <cstring>

namespace ombrelta::stop_signals {

namespace {

constexpr std::array<int, 3> kStopSignals = {SIGINT, SIGTERM, SIGHUP};

// A name kept for the handlers. A run writes at most two pages at a time
// (the index page and one slideshow page).
struct Slot {
  std::atomic<bool> used{false};
  char name[64] = {};
};
static_assert(std::atomic<bool>::is_always_lock_free, "the handlers read the flags");

// The handlers can reach nothing else: this state is the process's own, as
// its signal dispositions are.
std::array<Slot, 4> slots;

void remove_unfinished_and_stop(int signal_number) {
  const int saved = errno;
  for (Slot& slot : slots) {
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

int remember(std::string_view name) {
  for (std::size_t i = 0; i < slots.size(); ++i) {
    Slot& slot = slots[i];
    if (slot.used.load() || name.size() >= sizeof slot.name) continue;
    std::memcpy(slot.name, name.data(), name.size());
    slot.name[name.size()] = '\0';
    slot.used.store(true);
    return static_cast<int>(i);
  }
  return -1;
}

void forget(int slot) {
  if (slot >= 0) slots[static_cast<std::size_t>(slot)].used.store(false);
}

Held::Held() {
  const sigset_t set = stop_set();
  sigprocmask(SIG_BLOCK, &set, &old_);
}

Held::~Held() { sigprocmask(SIG_SETMASK, &old_, nullptr); }

}  // namespace ombrelta::stop_signals
