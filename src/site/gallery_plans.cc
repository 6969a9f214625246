// The copies' plans of a tree's galleries.
#include "site/gallery_plans.h"

namespace ombrelta::site {

void plan_copies(Tree& tree, const std::vector<copymaker::CopySize>& sizes) {
  for (Gallery& gallery : tree.galleries) {
    // "" or "ROOT/..." before the names of its files.
    const std::string shown = gallery.shown == "." ? "" : gallery.shown + "/";
    gallery.plan = copymaker::plan_folder({gallery.path, shown, tree.trail, gallery.folder}, sizes);
  }
}

}  // namespace ombrelta::site
