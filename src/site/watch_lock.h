#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <string>

#include "companion/files.h"

namespace ombrelta::site {

// The one watcher of a tree: a listening socket of the abstract namespace
// named after the root folder's device and inode, held while the watch runs
// and gone with its process. It writes no file in the tree, and shares
// nothing with the locks of the index and copy runs (flock on the gallery
// folders), which a watcher must not hold up.
struct WatchLock {
  companion::UniqueFd socket;  // empty when not taken
  pid_t holder = 0;            // not taken: the process that holds it, 0 if unknown
  std::string why;             // not taken and no holder: why
};

// Takes the lock of the tree whose root has the status `root`.
WatchLock take_watch_lock(const struct stat& root);

}  // namespace ombrelta::site
