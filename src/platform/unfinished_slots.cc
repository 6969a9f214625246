/*
 * Fills and frees the fixed slots that the stop handlers read.
 */
#include "platform/unfinished_slots.h"

#include <cstddef>
#include <cstring>

namespace ombrelta::stop_signals {

std::array<Slot, 4> unfinished_slots;

int remember(std::string_view name) {
  for (std::size_t i = 0; i < unfinished_slots.size(); ++i) {
    Slot& slot = unfinished_slots[i];
    // A name needs room for its terminator, so at most 63 bytes fit; the flag is set only once the
    // name is complete.
    if (slot.used.load() || name.size() >= sizeof slot.name) continue;
    std::memcpy(slot.name, name.data(), name.size());
    slot.name[name.size()] = '\0';
    slot.used.store(true);
    return static_cast<int>(i);
  }
  return -1;
}

void forget(int slot) {
  if (slot >= 0) unfinished_slots[static_cast<std::size_t>(slot)].used.store(false);
}

}  // namespace ombrelta::stop_signals
