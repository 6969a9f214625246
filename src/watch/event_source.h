#pragma once

#include <optional>
#include <stop_token>
#include <string>
#include <variant>
#include <vector>

#include "watch/plan.h"

namespace ombrelta::watch {

// A name in a watched folder was created, written, closed after writing,
// changed its attributes, removed, or moved in or out.
struct NameEvent {
  FolderId folder = 0;
  std::string name;
  bool is_folder = false;
};

// A watched folder itself was removed, moved, or its file system unmounted.
struct FolderGone {
  FolderId folder = 0;
};

// Events were lost: the system's queue of them overflowed.
struct QueueOverflow {};

using Event = std::variant<NameEvent, FolderGone, QueueOverflow>;

// Where the events of the watched folders come from, and the clock they
// are timed by.
class EventSource {
 public:
  virtual ~EventSource() = default;

  // Waits until events come, `until` passes (none: no limit), wake() is
  // called or the stop is requested; appends the events that came. False
  // once the stop is requested.
  virtual bool wait(std::optional<Time> until, std::stop_token stop,
                    std::vector<Event>& events) = 0;
  // Ends a wait under way, or the next one, at once; from any thread.
  virtual void wake() = 0;
  virtual Time now() const = 0;
};

}  // namespace ombrelta::watch
