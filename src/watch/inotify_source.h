#pragma once

#include <optional>
#include <stop_token>
#include <string>
#include <unordered_map>
#include <vector>

#include "companion/files.h"
#include "watch/event_source.h"
#include "watch/watches.h"

namespace ombrelta::watch {

// The events of the watched folders, from the kernel's inotify: each
// folder watched by its open descriptor (never by a path looked up again),
// for what changes the pages: names created, removed, moved in or out,
// written (each write, so that a file still being written keeps its folder
// settling), closed after writing, or with new attributes; the folder
// itself removed, moved or unmounted; and the queue's overflow. Waits end
// on a wake() or the stop without polling.
class InotifySource final : public EventSource, public Watches {
 public:
  InotifySource();

  // False, and why, when the system gives no inotify instance (its limit
  // fs.inotify.max_user_instances, or no inotify at all).
  bool ready(std::string& why) const;

  Added add(FolderId folder, int dir) override;
  void remove(FolderId folder) override;

  bool wait(std::optional<Time> until, std::stop_token stop, std::vector<Event>& events) override;
  void wake() override;
  Time now() const override { return Clock::now(); }

  // The system's limit of watches per user, when it can be read.
  static std::optional<long> watch_limit();

 private:
  void read_events(std::vector<Event>& events);

  companion::UniqueFd inotify_;
  companion::UniqueFd wake_;  // an eventfd
  int init_error_ = 0;
  std::unordered_map<int, FolderId> folders_;  // by watch descriptor
  std::unordered_map<FolderId, int> watches_;  // by folder
};

}  // namespace ombrelta::watch
