#pragma once

#include <sys/stat.h>

#include <cstddef>
#include <string>
#include <vector>

#include "companion/files.h"

namespace ombrelta::companion {

// The folders a walk found, reached again without resolving a path: from
// the folder the walk started in, held open, one name at a time with
// O_NOFOLLOW, each step checked on its descriptor to be the very folder the
// walk saw there. A folder swapped for a link or for another folder since
// the walk is not entered, and a folder at any depth is reached. Only the
// start is held: a tree of any size keeps two descriptors open per opening.
// Its folders are added by one thread; opened from any thread after.
class FolderTrail {
 public:
  // The start, folder 0.
  static constexpr std::size_t kStart = 0;

  // `start` is the walk's own open folder; `st` its status.
  FolderTrail(UniqueFd start, const struct stat& st);

  // The folder `name` of the folder `parent`, as the walk saw it (`st`); its
  // number.
  std::size_t add(std::size_t parent, std::string name, const struct stat& st);

  // Opens folder `folder`; an empty descriptor and why when it cannot be
  // opened, or when a step is no longer the folder the walk found.
  UniqueFd open(std::size_t folder, std::string& why) const;

 private:
  struct Step {
    std::size_t parent;
    std::string name;
    dev_t device;
    ino_t inode;
  };

  UniqueFd start_;
  std::vector<Step> steps_;
};

}  // namespace ombrelta::companion
