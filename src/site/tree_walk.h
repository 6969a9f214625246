#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "companion/folder_trail.h"

namespace ombrelta::site {

// A folder of the tree holding index.txt.
struct Gallery {
  std::string path;   // the root as given, or the root and the folders below it
  std::string shown;  // in messages: "2024/trip", "." for the current folder
  std::size_t depth = 0;
  // The gallery of the folder right above, when that folder is one.
  std::optional<std::size_t> parent;
  // The parent's index program lists this folder's pages: it passes over
  // read-only subfolders.
  bool listed_by_parent = false;
  std::size_t folder = 0;  // to open it again: its number on the tree's trail
};

// A folder that could not be looked into.
struct WalkProblem {
  std::string shown;
  std::string text;
};

// The galleries of a tree in walk order: each folder before the folders in
// it, these in the index program's listing order.
struct Tree {
  // The way back to every folder the walk entered; none when the root
  // could not be opened.
  std::shared_ptr<const companion::FolderTrail> trail;
  std::vector<Gallery> galleries;
  std::vector<WalkProblem> problems;
};

// Finds the galleries under `root` (the current folder when empty), the
// root included: every folder holding a regular file named exactly
// index.txt. Symbolic links are never followed, and folders whose names
// start with a dot or are in `passed_over` (the copy folders) are never
// entered. Each folder is opened relative to the one above it, never by
// its path.
Tree walk_tree(const std::string& root, const std::vector<std::string>& passed_over);

}  // namespace ombrelta::site
