#pragma once

#include <sys/stat.h>

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "companion/files.h"
#include "watch/plan.h"

namespace ombrelta::watch {

// The folders under watch, reached again without resolving a path: from
// the root, held open, one name at a time with O_NOFOLLOW, each step
// checked on its descriptor to be the very folder the walk saw there (as
// the site's FolderTrail does). Unlike the trail it changes as the tree
// does: folders are detached when they go, and the number of a detached
// folder is given again once it is forgotten. One thread uses it.
class HeldTree {
 public:
  static constexpr FolderId kRoot = 0;

  // `root` is the open root, `st` its status, `shown` its path in messages.
  HeldTree(companion::UniqueFd root, const struct stat& st, std::string shown);

  // The folder `name` of `parent`, as the walk saw it (`st`); none when
  // that folder is held already (a mount of the tree inside itself).
  std::optional<FolderId> add(FolderId parent, std::string name, const struct stat& st);

  // The folder and those in it can no longer be reached; returns them all.
  // Their numbers stay taken until forgotten.
  std::vector<FolderId> detach(FolderId folder);
  // The number of a detached folder may be given again.
  void forget(FolderId folder);

  // Opens the folder; an empty descriptor and why when it cannot be opened,
  // or when a step is no longer the folder the walk found.
  companion::UniqueFd open(FolderId folder, std::string& why) const;

  bool attached(FolderId folder) const;
  // The attached folder `name` of `parent`.
  std::optional<FolderId> child(FolderId parent, std::string_view name) const;
  const std::vector<FolderId>& children(FolderId folder) const;
  std::optional<FolderId> parent(FolderId folder) const;
  std::string_view name(FolderId folder) const;
  // True when `st` is the folder the walk saw.
  bool same(FolderId folder, const struct stat& st) const;
  // For messages: the root as given, then the names down to the folder.
  std::string shown(FolderId folder) const;
  // Folders attached now.
  std::size_t size() const { return attached_; }

 private:
  struct Step {
    bool attached = false;
    bool taken = false;
    FolderId parent = kRoot;
    std::string name;
    dev_t device = 0;
    ino_t inode = 0;
    std::vector<FolderId> children;
  };

  companion::UniqueFd root_;
  std::string shown_;
  std::vector<Step> steps_;
  std::vector<FolderId> free_;
  std::map<std::pair<dev_t, ino_t>, FolderId> held_;
  std::size_t attached_ = 0;
};

}  // namespace ombrelta::watch
