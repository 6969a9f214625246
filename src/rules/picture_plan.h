#pragma once

#include <string>
#include <vector>

#include "rules/copy_lookup.h"
#include "rules/entries.h"
#include "rules/renditions.h"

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

// The rendition of a source, in the picture folder.
struct RenditionTarget {
  std::string name;
  bool present = false;                     // one this program wrote stands at the name, as written
  EntryInfo entry;                          // present: its file
  std::optional<RenditionFact> remembered;  // present: what is remembered of it
  bool animated = false;                    // an animated GIF of its source's frames
};

// One picture the index program lists in the folder, or a source of a
// rendition: its copies are then those of the rendition.
struct PicturePlan {
  std::string name;
  std::string passed_over;  // why it gets no copies; empty when it may
  FileStamp stamp;
  std::vector<CopyPlan> copies;                   // one per copy size; none when passed over
  std::optional<RenditionTarget> rendition = {};  // a source's
  // A rendition this program wrote, still as written, whose source has
  // gone: it is removed.
  std::optional<RenditionFact> source_gone = {};
  std::vector<Problem> notes = {};  // said of it whatever becomes of it
};

}  // namespace ombrelta::copymaker
