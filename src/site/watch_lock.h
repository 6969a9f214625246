#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <string>

#include "companion/files.h"

namespace ombrelta::site {

// The one watcher of a tree, held while the watch runs and gone with its
// process. It writes no file in the tree, and shares nothing with the locks
// of the index and copy runs (flock on the gallery folders, the root's
// among them), which a watcher must not hold up. Two parts, both named
// after the root folder's device and inode:
// - a lock file in a runtime folder (/run/ombrelta-site, or for a user who
//   cannot write there $XDG_RUNTIME_DIR/ombrelta-site) holding the
//   watcher's process number: it holds across network namespaces, so a
//   watcher in a unit with a private network and one started by hand see
//   each other;
// - a listening socket of the abstract namespace: it holds between users
//   whose runtime folders differ, within one network namespace, and its
//   peer credentials name the holder.
struct WatchLock {
  WatchLock() = default;
  WatchLock(WatchLock&&) = default;
  WatchLock& operator=(WatchLock&&) = delete;
  // Removes the lock file while it is still held.
  ~WatchLock();

  bool taken() const { return static_cast<bool>(socket); }

  companion::UniqueFd socket;   // empty when not taken
  companion::UniqueFd runtime;  // the lock file's folder; empty when none could take it
  std::string file_name;
  companion::UniqueFd file;  // the lock file, locked
  pid_t holder = 0;          // not taken: the process that holds it, 0 if unknown
  std::string why;           // not taken and no holder: why
};

// Takes the lock of the tree whose root has the status `root`. The lock
// file goes in the first runtime folder where it can be made; with none,
// the socket stands alone.
WatchLock take_watch_lock(const struct stat& root);

}  // namespace ombrelta::site
