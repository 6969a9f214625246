// The folders under watch, held as a root descriptor and the names down
// from it, numbered for the plan.
#include "watch/held_tree.h"

#include <fcntl.h>

#include <algorithm>
#include <cerrno>

namespace ombrelta::watch {

namespace {

// Given when the folder is detached, when a step is now a link or no folder, or when a step is
// another folder than the one the walk saw.
constexpr const char* kReplaced = "replaced since the walk: not entered";

}  // namespace

// The root is its own parent with an empty name, and it is both taken and attached from the start.
HeldTree::HeldTree(companion::UniqueFd root, const struct stat& st, std::string shown)
    : root_(std::move(root)), shown_(std::move(shown)) {
  steps_.push_back(Step{true, true, kRoot, "", st.st_dev, st.st_ino, {}});
  held_.emplace(std::make_pair(st.st_dev, st.st_ino), kRoot);
  attached_ = 1;
}

std::optional<FolderId> HeldTree::add(FolderId parent, std::string name, const struct stat& st) {
  // The device and inode are reserved first with a placeholder number, which is replaced once the
  // real number is chosen; a pair already held is refused before any number is used.
  if (!held_.emplace(std::make_pair(st.st_dev, st.st_ino), 0).second) return std::nullopt;
  FolderId id;
  // A forgotten number is reused, the most recently freed first.
  if (!free_.empty()) {
    id = free_.back();
    free_.pop_back();
  } else {
    id = steps_.size();
    steps_.emplace_back();
  }
  held_[{st.st_dev, st.st_ino}] = id;
  steps_[id] = Step{true, true, parent, std::move(name), st.st_dev, st.st_ino, {}};
  steps_[parent].children.push_back(id);
  ++attached_;
  return id;
}

// The folder leaves its parent's list first; then a stack walks its descendants, clearing each
// one's children and identity, so the same folder can be added again later. Each step stays taken
// until forget().
std::vector<FolderId> HeldTree::detach(FolderId top) {
  std::vector<FolderId> all;
  // Returns an empty list for a folder that is not attached, so detaching twice does nothing.
  if (!attached(top)) return all;
  if (top != kRoot) {
    auto& siblings = steps_[steps_[top].parent].children;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), top), siblings.end());
  }
  std::vector<FolderId> stack{top};
  while (!stack.empty()) {
    const FolderId f = stack.back();
    stack.pop_back();
    Step& step = steps_[f];
    stack.insert(stack.end(), step.children.begin(), step.children.end());
    step.children.clear();
    step.attached = false;
    held_.erase({step.device, step.inode});
    --attached_;
    all.push_back(f);
  }
  return all;
}

void HeldTree::forget(FolderId folder) {
  // The root is never freed, and a number out of range or never taken is ignored, so a number
  // cannot be freed twice.
  if (folder == kRoot || folder >= steps_.size() || !steps_[folder].taken) return;
  if (steps_[folder].attached) detach(folder);
  // The reset step is neither taken nor attached.
  steps_[folder] = Step{};
  free_.push_back(folder);
}

bool HeldTree::attached(FolderId folder) const {
  return folder < steps_.size() && steps_[folder].attached;
}

// The children are searched one by one by name.
std::optional<FolderId> HeldTree::child(FolderId parent, std::string_view name) const {
  if (!attached(parent)) return std::nullopt;
  for (const FolderId c : steps_[parent].children) {
    if (steps_[c].name == name) return c;
  }
  return std::nullopt;
}

const std::vector<FolderId>& HeldTree::children(FolderId folder) const {
  return steps_[folder].children;
}

std::optional<FolderId> HeldTree::parent(FolderId folder) const {
  if (folder == kRoot || !attached(folder)) return std::nullopt;
  return steps_[folder].parent;
}

std::string_view HeldTree::name(FolderId folder) const { return steps_[folder].name; }

bool HeldTree::same(FolderId folder, const struct stat& st) const {
  return steps_[folder].device == st.st_dev && steps_[folder].inode == st.st_ino;
}

std::string HeldTree::shown(FolderId folder) const {
  std::vector<FolderId> way;
  // Climbs parents up to the root, collecting the folders from the bottom; the root itself gives
  // shown_ alone.
  for (FolderId f = folder; f != kRoot && f < steps_.size(); f = steps_[f].parent) {
    way.push_back(f);
  }
  std::string text = shown_;
  for (auto it = way.rbegin(); it != way.rend(); ++it) {
    // A slash is added only when one is missing: "/photos/" and "a" give "/photos/a".
    if (!text.empty() && !text.ends_with('/')) text += '/';
    text += steps_[*it].name;
  }
  return text;
}

companion::UniqueFd HeldTree::open(FolderId folder, std::string& why) const {
  if (!attached(folder)) {
    why = kReplaced;
    return companion::UniqueFd();
  }
  std::vector<FolderId> way;
  for (FolderId f = folder; f != kRoot; f = steps_[f].parent) way.push_back(f);
  // A duplicate of the root is walked, so root_ itself stays open and unmoved for later opens.
  companion::UniqueFd dir(fcntl(root_.get(), F_DUPFD_CLOEXEC, 0));
  if (!dir) {
    why = companion::error_text(errno);
    return dir;
  }
  for (auto it = way.rbegin(); it != way.rend(); ++it) {
    companion::UniqueFd next = companion::open_subfolder(dir.get(), steps_[*it].name);
    if (!next) {
      // ELOOP or ENOTDIR mean the name is now a link or not a folder, and are reported as replaced
      // rather than as a system error.
      why = errno == ELOOP || errno == ENOTDIR ? kReplaced : companion::error_text(errno);
      return next;
    }
    struct stat st {};
    if (fstat(next.get(), &st) != 0) {
      why = companion::error_text(errno);
      return companion::UniqueFd();
    }
    // A folder with the right name but a different device or inode is refused before anything is
    // opened through it.
    if (!same(*it, st)) {
      why = kReplaced;
      return companion::UniqueFd();
    }
    dir = std::move(next);
  }
  return dir;
}

}  // namespace ombrelta::watch
