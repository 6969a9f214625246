#pragma once

#include <array>
#include <atomic>
#include <string_view>

namespace ombrelta::stop_signals {

// A name kept for the stop handlers. A run writes at most two pages at a
// time (the index page and one slideshow page).
struct Slot {
  std::atomic<bool> used{false};
  char name[64] = {};
};
static_assert(std::atomic<bool>::is_always_lock_free, "the handlers read the flags");

// The names of the pages being written, as the stop handlers read them:
// they can reach nothing else, so this state is the process's own, as its
// signal dispositions and console handlers are.
extern std::array<Slot, 4> unfinished_slots;

// Keeps `name` (relative to the working folder) for removal by a stop until
// forget(slot); the slot, or -1 when the name does not fit or every slot is
// taken (then a stop leaves that file for the next run).
int remember(std::string_view name);
void forget(int slot);

}  // namespace ombrelta::stop_signals
