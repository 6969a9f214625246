// The watch's walks of the tree and looks at its folders, adding and
// removing watches as folders come and go.
#include "watch/walker.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <utility>

#include "watch/file_systems.h"

namespace ombrelta::watch {

// The walker keeps references to the tree and the watches, so both must outlive it; the list of
// copy folder names is its own.
Walker::Walker(HeldTree& tree, Watches& watches, std::vector<std::string> copy_folders)
    : tree_(tree), watches_(watches), copy_folders_(std::move(copy_folders)) {}

// True when `name` is not one of the copy folder names. Matching is exact, so with an empty list
// every folder is walked into.
bool Walker::walked_into(const std::string& name) const {
  return std::find(copy_folders_.begin(), copy_folders_.end(), name) == copy_folders_.end();
}

// A watch that is added reports kRemote on a file system where writes may go unseen, and kWatched
// otherwise. On the limit or a failure, the reason is recorded for limit_reached() and
// watch_error(), and the folder is reported unwatched. A later success never clears either of
// these values.
Watching Walker::watch(FolderId folder, int dir) {
  switch (watches_.add(folder, dir)) {
    case Watches::Added::kWatched:
      return unseen_writes_file_system_of(dir) ? Watching::kRemote : Watching::kWatched;
    case Watches::Added::kLimit: limit_reached_ = true; break;
    case Watches::Added::kFailed: watch_error_ = errno; break;
  }
  return Watching::kUnwatched;
}

void Walker::lose(FolderId folder, Rescanned& out) {
  // Every id that detach returns has its watch removed, but only `folder` itself is reported as
  // lost.
  for (const FolderId f : tree_.detach(folder)) watches_.remove(f);
  out.lost.push_back(folder);
}

// A folder new to the tree: held, watched, then its state read and the
// folders in it entered.
void Walker::enter(FolderId parent, const std::string& name, int dir, const struct stat& st,
                   Rescanned& out) {
  const auto id = tree_.add(parent, name, st);
  if (!id) return;  // the same folder again, mounted inside the tree
  const Watching watching = watch(*id, dir);
  FolderState state;
  // A state that cannot be read is reported as a problem, and the folder is still reported as
  // found, with a default state.
  if (!read_folder_state(dir, state)) {
    out.problems.push_back({tree_.shown(*id), companion::error_text(errno)});
  }
  out.found.push_back({*id, parent, state, watching});
  if (walked_into(name)) visit(*id, dir, false, out);
}

// Subfolders that are known but no longer listed are lost first; then each listed one is opened. A
// child that is new, or has been replaced, is entered. A known one is revisited only on a whole
// walk, which reports its state in `seen`.
void Walker::visit(FolderId folder, int dir, bool whole, Rescanned& out) {
  std::vector<std::string> names;
  if (!companion::list_names(dir, names)) {
    out.problems.push_back({tree_.shown(folder), companion::error_text(errno)});
    return;
  }
  std::vector<std::string> subfolders;
  for (std::string& name : names) {
    // Skips every dot name, including "." and "..".
    if (name.starts_with('.')) continue;
    struct stat entry {};
    // An entry that fstatat cannot read is left out, so a known child with that name is lost
    // below.
    if (fstatat(dir, name.c_str(), &entry, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(entry.st_mode)) {
      subfolders.push_back(std::move(name));
    }
  }
  std::sort(subfolders.begin(), subfolders.end());
  // The children are copied because lose() changes the tree while this loop runs.
  const std::vector<FolderId> known = tree_.children(folder);
  for (const FolderId child : known) {
    if (!std::binary_search(subfolders.begin(), subfolders.end(), tree_.name(child))) {
      lose(child, out);
    }
  }
  for (const std::string& name : subfolders) {
    auto child = tree_.child(folder, name);
    const companion::UniqueFd sub = companion::open_subfolder(dir, name);
    struct stat st {};
    if (!sub || fstat(sub.get(), &st) != 0) {
      // Gone or swapped for a link since the listing: not entered.
      const int error = errno;
      if (child) lose(*child, out);
      // ENOENT, ELOOP and ENOTDIR mean the entry was removed or replaced by a link or a file,
      // which is an expected race, so no problem is reported for them.
      if (error != ENOENT && error != ELOOP && error != ENOTDIR) {
        out.problems.push_back({tree_.shown(folder) + "/" + name, companion::error_text(error)});
      }
      continue;
    }
    // If a folder is renamed away and a new one takes its name, same() is false. The old id is
    // lost and the new folder is entered as new.
    if (child && !tree_.same(*child, st)) {
      lose(*child, out);
      child.reset();
    }
    if (!child) {
      enter(folder, name, sub.get(), st, out);
    } else if (whole) {
      FolderState state;
      // On a whole walk, a state read that fails leaves no `seen` entry and reports no problem.
      if (read_folder_state(sub.get(), state)) out.seen.emplace_back(*child, state);
      if (walked_into(name)) visit(*child, sub.get(), true, out);
    }
  }
}

Checked Walker::check(FolderId folder) {
  std::string why;
  const companion::UniqueFd dir = tree_.open(folder, why);
  // The reason in `why` is dropped; an empty state alone tells that the folder could not be
  // reached.
  if (!dir) return Checked{folder, std::nullopt};
  FolderState state;
  if (!read_folder_state(dir.get(), state)) return Checked{folder, std::nullopt};
  return Checked{folder, state};
}

Rescanned Walker::rescan(FolderId folder) {
  Rescanned out;
  out.folder = folder;
  std::string why;
  const companion::UniqueFd dir = tree_.open(folder, why);
  if (!dir) {
    // The root is never lost: when it cannot be opened, the result is returned empty.
    if (folder != HeldTree::kRoot) lose(folder, out);
    return out;
  }
  visit(folder, dir.get(), false, out);
  return out;
}

Rescanned Walker::walk_all() {
  Rescanned out;
  out.folder = HeldTree::kRoot;
  out.whole = true;
  std::string why;
  const companion::UniqueFd root = tree_.open(HeldTree::kRoot, why);
  if (!root) {
    out.problems.push_back({tree_.shown(HeldTree::kRoot), why});
    return out;
  }
  FolderState state;
  if (!read_folder_state(root.get(), state)) {
    out.problems.push_back({tree_.shown(HeldTree::kRoot), companion::error_text(errno)});
  }
  // Only the first walk reports the root as found, with its watch. Later walks put it in `seen`,
  // as visit does for the other known folders.
  if (!root_found_) {
    root_found_ = true;
    out.found.push_back({HeldTree::kRoot, std::nullopt, state, watch(HeldTree::kRoot, root.get())});
  } else {
    out.seen.emplace_back(HeldTree::kRoot, state);
  }
  visit(HeldTree::kRoot, root.get(), true, out);
  return out;
}

void Walker::forget(FolderId folder) { tree_.forget(folder); }

}  // namespace ombrelta::watch
