#pragma once

#include <vector>

#include "rules/copy_size.h"
#include "site/tree_walk.h"

namespace ombrelta::site {

// Plans the copies of every gallery of `tree`, each reached on the tree's
// trail, its files named after the gallery's path in messages.
void plan_copies(Tree& tree, const std::vector<copymaker::CopySize>& sizes);

}  // namespace ombrelta::site
