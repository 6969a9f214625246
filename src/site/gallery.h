#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "copymaker/plan.h"
#include "site/index_runner.h"
#include "site/neighbour_pages.h"

namespace ombrelta::site {

// How far the run has taken a gallery: what the schedule knows of its index
// runs, and what they found. Changed under the run's lock.
struct GalleryState {
  std::size_t depth = 0;  // the galleries above it, each the parent of the next
  bool copies_done = false;
  bool first_started = false;
  bool first_done = false;
  std::size_t listed_waiting = 0;  // the galleries it lists without a first run done
  bool done = false;               // nothing more will be done for it
  // Its neighbours' index pages just before its first run.
  std::vector<PageState> pages_before;
  IndexRunResult run;  // its last index run
};

// A folder of the tree holding index.txt, and all a run knows of it.
struct Gallery {
  std::string path;   // the root as given, or the root and the folders below it
  std::string shown;  // in messages: "2024/trip", "." for the current folder
  // The gallery of the folder right above, when that folder is one.
  std::optional<std::size_t> parent;
  // The parent's index program lists this folder's pages: it passes over
  // read-only subfolders.
  bool listed_by_parent = false;
  std::size_t folder = 0;  // to open it again: its number on the tree's trail
  // Its copies as planned; none when no copies are made for it.
  std::optional<copymaker::FolderPlan> plan;
  GalleryState state;
};

}  // namespace ombrelta::site
