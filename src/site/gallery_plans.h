#pragma once

#include <string>
#include <vector>

#include "rules/copy_size.h"
#include "site/tree_walk.h"

namespace ombrelta::site {

// Plans the copies of every gallery of `tree` the walk could list, each
// reached on the tree's trail, its files named after the gallery's path in
// messages. A gallery the walk could not list is not looked into again: it
// gets no plan, so that its folder's reason is said once.
void plan_copies(Tree& tree, const std::vector<copymaker::CopySize>& sizes,
                 const std::vector<std::string>& rendition_types = {},
                 const std::vector<std::string>& video_types = {});

}  // namespace ombrelta::site
