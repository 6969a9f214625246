#pragma once

#include "watch/plan.h"

namespace ombrelta::watch {

// Where the walk adds and removes the watches of the folders it holds.
class Watches {
 public:
  enum class Added {
    kWatched,
    kLimit,   // the system's limit of watches is reached
    kFailed,  // another error (errno set)
  };

  virtual ~Watches() = default;
  // Watches the open folder `dir` as folder `folder`.
  virtual Added add(FolderId folder, int dir) = 0;
  virtual void remove(FolderId folder) = 0;
};

}  // namespace ombrelta::watch
