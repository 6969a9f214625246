#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "companion/folder_trail.h"
#include "site/gallery.h"

namespace ombrelta::site {

// A folder that could not be looked into.
struct WalkProblem {
  std::string shown;
  std::string text;
  // The gallery that folder is, when the walk found its index.txt but
  // could not list it.
  std::optional<std::size_t> gallery;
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
