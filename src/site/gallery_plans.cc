// The copies' plans of a tree's galleries.
#include "site/gallery_plans.h"

namespace ombrelta::site {

void plan_copies(Tree& tree, const std::vector<copymaker::CopySize>& sizes,
                 const std::vector<std::string>& rendition_types,
                 const std::vector<std::string>& video_types) {
  std::vector<bool> unlisted(tree.galleries.size());
  for (const WalkProblem& problem : tree.problems) {
    if (problem.gallery) unlisted[*problem.gallery] = true;
  }
  for (std::size_t g = 0; g < tree.galleries.size(); ++g) {
    if (unlisted[g]) continue;
    Gallery& gallery = tree.galleries[g];
    // "" or "ROOT/..." before the names of its files.
    const std::string shown = gallery.shown == "." ? "" : gallery.shown + "/";
    gallery.plan = copymaker::plan_folder({gallery.path, shown, tree.trail, gallery.folder}, sizes,
                                          rendition_types, video_types);
  }
}

}  // namespace ombrelta::site
