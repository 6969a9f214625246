#pragma once

#include <string>
#include <vector>

#include "rules/copy_lookup.h"
#include "rules/entries.h"

namespace ombrelta::copymaker {

// A copy folder of a picture folder as the plan found it.
struct CopyFolderPlan {
  bool exists = false;
  std::string problem;  // why it cannot hold copies; empty when it can
};

// One copy of a picture: what its copy folder holds of it.
struct CopyPlan {
  CopyFound found;
  EntryInfo entry;  // found.state == kPresent: the copy's file
};

// One picture the index program lists in the folder.
struct PicturePlan {
  std::string name;
  std::string passed_over;  // why it gets no copies; empty when it may
  FileStamp stamp;
  std::vector<CopyPlan> copies;  // one per copy size; none when passed over
};

}  // namespace ombrelta::copymaker
