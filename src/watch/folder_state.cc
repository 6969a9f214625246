// A folder's state in a few numbers: what tells the watch whether anything
// the pages read has changed since the folder was last seen.
#include "watch/folder_state.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <string>
#include <vector>

#include "companion/files.h"

namespace ombrelta::watch {

namespace {

// splitmix64's finaliser: every bit of the input moves every bit of the
// output, so that the sum of many entries' values keeps them apart.
std::uint64_t mixed(std::uint64_t x) {
  x += 0x9e3779b97f4a7c15ULL;
  x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ULL;
  x = (x ^ (x >> 27)) * 0x94d049bb133111ebULL;
  return x ^ (x >> 31);
}

std::uint64_t name_value(std::string_view name) {
  std::uint64_t h = 0xcbf29ce484222325ULL;  // FNV-1a
  for (const char c : name) {
    h ^= static_cast<unsigned char>(c);
    h *= 0x100000001b3ULL;
  }
  return h;
}

std::int64_t nanoseconds(const struct timespec& t) {
  return static_cast<std::int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec;
}

}  // namespace

Parts part_of(NameKind kind) {
  switch (kind) {
    case NameKind::kOwn: return 0;
    case NameKind::kPage: return kPages;
    case NameKind::kPicture: return kPictures;
    case NameKind::kOther: return kOthers;
  }
  return kOthers;
}

Parts differences(const FolderState& a, const FolderState& b) {
  Parts parts = 0;
  if (a.pages != b.pages) parts |= kPages;
  if (a.pictures != b.pictures) parts |= kPictures;
  if (a.others != b.others || a.gallery != b.gallery) parts |= kOthers;
  if (a.folders != b.folders) parts |= kFolders;
  return parts;
}

void add_entry(FolderState& state, const EntryStamp& entry) {
  const bool folder = S_ISDIR(entry.mode);
  const Parts part = folder ? kFolders : part_of(name_kind(entry.name));
  if (part == 0) return;
  std::uint64_t value = mixed(name_value(entry.name) ^ static_cast<std::uint64_t>(entry.mode));
  value = mixed(value ^ static_cast<std::uint64_t>(entry.inode));
  if (!folder) {
    // A folder's times and size move with what is in it, which is its own
    // state; its entry here is its name, identity and mode.
    value = mixed(value ^ static_cast<std::uint64_t>(entry.size));
    value = mixed(value ^ static_cast<std::uint64_t>(entry.modified_ns));
    value = mixed(value ^ static_cast<std::uint64_t>(entry.changed_ns));
  }
  // A sum: the order of a listing does not matter.
  switch (part) {
    case kPages: state.pages += value; break;
    case kPictures: state.pictures += value; break;
    case kOthers: state.others += value; break;
    default: state.folders += value; break;
  }
  if (entry.name == "index.txt" && S_ISREG(entry.mode)) state.gallery = true;
}

bool read_folder_state(int dir, FolderState& state) {
  state = FolderState{};
  std::vector<std::string> names;
  if (!companion::list_names(dir, names)) return false;
  for (const std::string& name : names) {
    if (name_kind(name) == NameKind::kOwn) continue;
    struct stat st {};
    if (fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
      if (errno == ENOENT) continue;  // gone since the listing
      return false;
    }
    add_entry(state, EntryStamp{name, st.st_mode, st.st_ino, st.st_size, nanoseconds(st.st_mtim),
                                nanoseconds(st.st_ctim)});
  }
  return true;
}

}  // namespace ombrelta::watch
