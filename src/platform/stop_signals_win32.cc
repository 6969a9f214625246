#include "platform/stop_signals_win32.h"

#include <windows.h>

#include <array>
#include <atomic>
#include <cstring>

namespace ombrelta::stop_signals {

namespace {

// A name kept for the handler. A run writes at most two pages at a time
// (the index page and one slideshow page).
struct Slot {
  std::atomic<bool> used{false};
  char name[64] = {};
};

// The handler can reach nothing else: this state is the process's own, as
// its console handlers are.
std::array<Slot, 4> slots;

BOOL WINAPI delete_unfinished(DWORD event) {
  if (event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT || event == CTRL_CLOSE_EVENT) {
    // The files are open with FILE_SHARE_DELETE: they go when the ending
    // process closes them.
    for (Slot& slot : slots) {
      if (slot.used.load()) DeleteFileA(slot.name);
    }
  }
  return FALSE;  // on to the system's handler, which ends the process
}

}  // namespace

void install() { SetConsoleCtrlHandler(delete_unfinished, TRUE); }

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

}  // namespace ombrelta::stop_signals
