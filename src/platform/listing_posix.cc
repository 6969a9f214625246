// Folder listings, entry details and lookups ignoring letter case.
#include <dirent.h>
#include <sys/stat.h>

#include <cerrno>
#include <memory>

#include "platform/errno_map_posix.h"
#include "platform/file_error.h"
#include "platform/posix_platform_posix.h"
#include "platform/split_path.h"

namespace ombrelta {

namespace {

std::string folder_path(std::string_view folder) {
  return folder.empty() ? std::string(".") : std::string(folder);
}

// What the listing tells of an entry: only a folder, or an entry of a kind
// the file system does not tell, can have the attribute word 0x10. A file,
// a FIFO or a symbolic link (0x400 whatever it leads to) cannot.
bool may_be_plain_folder(unsigned char type) { return type == DT_DIR || type == DT_UNKNOWN; }

// One listing of the folder, every entry, "." and ".." included. A folder
// that cannot be listed gives an empty index, but a run short of handles or
// memory, or a listing broken off, is a fatal error: finding nothing there
// would replace a good page with an empty gallery.
FolderIndex read_folder(std::string_view folder) {
  FolderIndex index;
  const std::string path = folder_path(folder);
  const std::unique_ptr<DIR, int (*)(DIR*)> dir(opendir(path.c_str()), closedir);
  if (!dir) {
    if (short_of_resources(errno)) fail(windows_error(errno, Doing::kOther), path);
    return index;
  }
  for (;;) {
    errno = 0;
    const dirent* d = readdir(dir.get());
    if (d == nullptr) break;
    index.append(d->d_name, may_be_plain_folder(d->d_type));
  }
  if (errno != 0) fail(windows_error(errno, Doing::kReading), path);
  index.seal();
  return index;
}

}  // namespace

std::optional<Entry> PosixPlatform::entry_at(const std::string& path, std::string_view name,
                                             int& err) {
  struct stat own {};
  if (lstat(path.c_str(), &own) != 0) {
    err = errno;
    if (err == ENOMEM) fail(error::kNotEnoughMemory, path);
    return std::nullopt;
  }
  Entry entry;
  entry.name = name;
  struct stat st = own;
  const bool link = S_ISLNK(own.st_mode);
  if (link && stat(path.c_str(), &st) != 0) {
    entry.attr = attr::kReparsePoint;  // a dangling link
    entry.time = file_times_.of(own.st_mtime);
    return entry;
  }
  if (S_ISDIR(st.st_mode)) {
    entry.attr = attr::kDirectory;
  } else {
    entry.attr = S_ISREG(st.st_mode) ? attr::kArchive : attr::kSystem;
    entry.true_size = static_cast<std::uint64_t>(st.st_size);
    entry.size = static_cast<std::int32_t>(static_cast<std::uint32_t>(entry.true_size));
  }
  if ((st.st_mode & S_IWUSR) == 0) entry.attr |= attr::kReadOnly;
  if (name.starts_with('.') && name != "." && name != "..") entry.attr |= attr::kHidden;
  if (link) entry.attr |= attr::kReparsePoint;
  entry.time = file_times_.of(st.st_mtime);
  return entry;
}

Listing PosixPlatform::list(std::string_view folder) { return index_of(folder).listing(); }

std::optional<Entry> PosixPlatform::describe(std::string_view folder, std::string_view name) {
  int err = 0;
  return entry_at(std::string(folder).append(name), name, err);
}

FolderIndex& PosixPlatform::index_of(std::string_view folder) {
  auto it = indexes_.find(folder);
  if (it == indexes_.end()) it = indexes_.emplace(std::string(folder), read_folder(folder)).first;
  return it->second;
}

std::optional<Entry> PosixPlatform::lookup(std::string_view path) {
  const auto [folder, name] = split_path(path);
  if (name.empty() || name.size() > NameText::kMax) return std::nullopt;
  const FolderIndex& index = index_of(folder);
  // A folder that cannot be listed finds nothing, as on Windows: looking at
  // an exact name there would pass over the check that keeps a rename from
  // making a second name that differs only in letter case.
  if (!index.listed()) return std::nullopt;
  // The entry with exactly these bytes wins; otherwise the first in listing
  // order of those equal ignoring case. A name the index lacks costs no call.
  const FolderIndex::Matches matches = index.find(name);
  int err = 0;
  for (std::size_t i = matches.first; i < matches.last; ++i) {
    if (index.at(i) != name) continue;
    if (auto exact = entry_at(std::string(path), name, err)) return exact;
    if (err != ENOENT) return std::nullopt;
  }
  for (std::size_t i = matches.first; i < matches.last; ++i) {
    const std::string_view candidate = index.at(i);
    if (candidate == name) continue;
    if (auto entry = entry_at(std::string(folder).append(candidate), candidate, err)) return entry;
  }
  return std::nullopt;
}

}  // namespace ombrelta
