// What a folder's names stand for, and the stamps of open files, from the system.
#include "copymaker/entry_info.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <string>

namespace ombrelta::copymaker {

namespace {

std::int64_t nanoseconds(const timespec& t) {
  // Seconds and nanoseconds are folded into one count, so stamps compare as single numbers.
  return static_cast<std::int64_t>(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

FileStamp stamp_from(const struct stat& st) {
  return FileStamp{static_cast<std::uint64_t>(st.st_ino), static_cast<std::uint64_t>(st.st_size),
                   nanoseconds(st.st_mtim), nanoseconds(st.st_ctim)};
}

EntryInfo::Kind kind_of(mode_t mode) {
  if (S_ISREG(mode)) return EntryInfo::Kind::kFile;
  if (S_ISDIR(mode)) return EntryInfo::Kind::kFolder;
  return EntryInfo::Kind::kOther;
}

}  // namespace

EntryInfo inspect(int dir, std::string_view name) {
  const std::string path(name);
  EntryInfo info;
  struct stat own {};
  // The name itself is examined first, without following links, to learn whether it is a link. On
  // failure the default-constructed EntryInfo is returned.
  if (fstatat(dir, path.c_str(), &own, AT_SYMLINK_NOFOLLOW) != 0) return info;
  struct stat target = own;
  info.link = S_ISLNK(own.st_mode);
  if (info.link) {
    if (fstatat(dir, path.c_str(), &target, 0) != 0) {
      info.kind = EntryInfo::Kind::kBrokenLink;
      return info;
    }
    // A link owned by a different user than its target is marked foreign.
    info.foreign_link = own.st_uid != target.st_uid;
  }
  info.kind = kind_of(target.st_mode);
  info.mode = target.st_mode;
  info.stamp = stamp_from(target);
  return info;
}

FileStamp stamp_of(int fd) {
  struct stat st {};
  // A file that cannot be examined gets a default-constructed stamp.
  if (fstat(fd, &st) != 0) return {};
  return stamp_from(st);
}

}  // namespace ombrelta::copymaker
