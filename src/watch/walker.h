#pragma once

#include <string>
#include <vector>

#include "watch/held_tree.h"
#include "watch/watch_loop.h"
#include "watch/watches.h"

namespace ombrelta::watch {

// The walks and looks the plan orders, on the held tree: folders reached
// from the root one name at a time, never through a link; every folder
// entered gets its watch before it is listed, so that nothing done in it
// after the listing goes unseen. Folders whose names start with a dot are
// not entered; copy folders are watched but not walked into.
class Walker {
 public:
  // `copy_folders`: the names of the copy folders.
  Walker(HeldTree& tree, Watches& watches, std::vector<std::string> copy_folders);

  Checked check(FolderId folder);
  // The folders in `folder` that are new (walked) or gone.
  Rescanned rescan(FolderId folder);
  // The whole tree: the first walk finds every folder; later ones report
  // the state of those known, and what is new or gone.
  Rescanned walk_all();
  void forget(FolderId folder);

  // Why the last folder without a watch has none: the limit, or the error.
  bool limit_reached() const { return limit_reached_; }
  int watch_error() const { return watch_error_; }

 private:
  void visit(FolderId folder, int dir, bool whole, Rescanned& out);
  void enter(FolderId parent, const std::string& name, int dir, const struct stat& st,
             Rescanned& out);
  Watching watch(FolderId folder, int dir);
  void lose(FolderId folder, Rescanned& out);
  bool walked_into(const std::string& name) const;

  HeldTree& tree_;
  Watches& watches_;
  std::vector<std::string> copy_folders_;
  bool root_found_ = false;
  bool limit_reached_ = false;
  int watch_error_ = 0;
};

}  // namespace ombrelta::watch
