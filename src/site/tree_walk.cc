// Finds the galleries of a tree, each folder opened from the one above it.
#include "site/tree_walk.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <set>
#include <utility>

#include "companion/files.h"
#include "platform/folder_index.h"

namespace ombrelta::site {

namespace {

using companion::UniqueFd;

// Shared by every level of one walk: the tree being filled, the trail recording each entered
// folder, and the (device, inode) pairs already entered.
struct Walk {
  const std::vector<std::string>& passed_over;
  companion::FolderTrail& trail;
  Tree tree;
  std::set<std::pair<dev_t, ino_t>> seen;  // a folder mounted inside itself is walked once
};

std::string joined(const std::string& folder, const std::string& name) {
  // An empty folder gives the name alone. Both `a/` with `b` and `a` with `b` give `a/b`.
  if (folder.empty()) return name;
  return folder.ends_with('/') ? folder + name : folder + "/" + name;
}

bool holds_index_text(int dir) {
  struct stat st {};
  // Because links are not followed, a symbolic link or a folder named index.txt does not make a
  // gallery.
  return fstatat(dir, "index.txt", &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode);
}

// Walks the open folder `dir`, number `folder` on the trail; `above` is the
// gallery of the folder above when that folder is one, `listed` whether it
// lists this one.
void walk_folder(Walk& walk, int dir, std::size_t folder, const std::string& path,
                 const std::string& shown, std::optional<std::size_t> above, bool listed) {
  std::optional<std::size_t> here;
  // The gallery is added before listing, so a folder that cannot be listed still counts and its
  // problem names it.
  if (holds_index_text(dir)) {
    here = walk.tree.galleries.size();
    Gallery gallery;
    gallery.path = path;
    gallery.shown = shown;
    gallery.parent = above;
    // The root has no folder above it, so it is never marked as listed.
    gallery.listed_by_parent = above && listed;
    gallery.folder = folder;
    walk.tree.galleries.push_back(std::move(gallery));
  }
  std::vector<std::string> names;
  if (!companion::list_names(dir, names)) {
    walk.tree.problems.push_back({shown, companion::error_text(errno), here});
    return;
  }
  // Names are sorted before descending, so galleries come depth first, each after its folder and
  // siblings in listing order.
  std::sort(names.begin(), names.end(), listing_order);
  for (const std::string& name : names) {
    if (name.starts_with('.')) continue;
    if (std::find(walk.passed_over.begin(), walk.passed_over.end(), name) !=
        walk.passed_over.end()) {
      continue;
    }
    struct stat entry {};
    // Because links are not followed, a link to a folder is skipped like a file.
    if (fstatat(dir, name.c_str(), &entry, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISDIR(entry.st_mode)) {
      continue;
    }
    // Under a root shown as `.`, a child is shown as `a` rather than `./a`, while its path stays
    // `./a`.
    const std::string sub_shown = shown == "." ? name : joined(shown, name);
    const companion::UniqueFd sub = companion::open_subfolder(dir, name);
    struct stat st {};
    if (!sub || fstat(sub.get(), &st) != 0) {
      walk.tree.problems.push_back({sub_shown, companion::error_text(errno), std::nullopt});
      continue;
    }
    // A folder already entered, such as a second mount of it, is skipped without a problem.
    if (!walk.seen.emplace(st.st_dev, st.st_ino).second) continue;
    // The subfolder is numbered on the trail from the folder above, and its own owner write bit is
    // passed as `listed`.
    walk_folder(walk, sub.get(), walk.trail.add(folder, name, st), joined(path, name), sub_shown,
                here, (entry.st_mode & S_IWUSR) != 0);
  }
}

}  // namespace

Tree walk_tree(const std::string& root, const std::vector<std::string>& passed_over) {
  const std::string path = root.empty() ? "." : root;
  const std::string shown = root.empty() ? "." : root;
  companion::UniqueFd dir = companion::open_folder(path);
  struct stat st {};
  if (!dir || fstat(dir.get(), &st) != 0) {
    Tree tree;
    tree.problems.push_back({shown, companion::error_text(errno), std::nullopt});
    return tree;
  }
  // The descriptor is read before the trail takes it; the trail keeps it open for the whole walk.
  const int held = dir.get();
  auto trail = std::make_shared<companion::FolderTrail>(std::move(dir), st);
  Walk walk{passed_over, *trail, {}, {}};
  // The root is marked as seen, so a mount of it inside the tree is not walked again.
  walk.seen.emplace(st.st_dev, st.st_ino);
  walk_folder(walk, held, companion::FolderTrail::kStart, path, shown, std::nullopt, false);
  walk.tree.trail = std::move(trail);
  return std::move(walk.tree);
}

}  // namespace ombrelta::site
