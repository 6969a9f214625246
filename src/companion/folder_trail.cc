/*
 * Reopens the folders a walk found, one step at a time from a held start descriptor. Each step's
 * device and inode are checked against what the walk recorded. The steps form a tree kept in one
 * vector, and each step holds its parent's index.
 */
#include "companion/folder_trail.h"

#include <fcntl.h>

#include <algorithm>
#include <cerrno>
#include <utility>

namespace ombrelta::companion {

namespace {

constexpr const char* kReplaced = "replaced since the walk: not entered";

}  // namespace

FolderTrail::FolderTrail(UniqueFd start, const struct stat& st) : start_(std::move(start)) {
  // The start is step 0; its parent field holds kStart and is never followed.
  steps_.push_back(Step{kStart, "", st.st_dev, st.st_ino});
}

std::size_t FolderTrail::add(std::size_t parent, std::string name, const struct stat& st) {
  steps_.push_back(Step{parent, std::move(name), st.st_dev, st.st_ino});
  return steps_.size() - 1;
}

UniqueFd FolderTrail::open(std::size_t folder, std::string& why) const {
  std::vector<std::size_t> way;
  // Parents are followed up to the start and then reversed to run downward; for folder 0 the way
  // is empty and a copy of the start is returned.
  for (std::size_t f = folder; f != kStart; f = steps_[f].parent) way.push_back(f);
  std::reverse(way.begin(), way.end());
  // A duplicate, so that the held start stays open when dir is replaced or closed.
  UniqueFd dir(fcntl(start_.get(), F_DUPFD_CLOEXEC, 0));
  if (!dir) {
    why = error_text(errno);
    return dir;
  }
  for (const std::size_t f : way) {
    UniqueFd next = open_subfolder(dir.get(), steps_[f].name);
    if (!next) {
      // ELOOP means a link now sits under the name and ENOTDIR that it is no folder; both are
      // reported as a replacement.
      why = errno == ELOOP || errno == ENOTDIR ? kReplaced : error_text(errno);
      return next;
    }
    struct stat st {};
    if (fstat(next.get(), &st) != 0) {
      why = error_text(errno);
      return UniqueFd();
    }
    // Same name but another device or inode: a different folder has been put in its place.
    if (st.st_dev != steps_[f].device || st.st_ino != steps_[f].inode) {
      why = kReplaced;
      return UniqueFd();
    }
    dir = std::move(next);
  }
  return dir;
}

}  // namespace ombrelta::companion
