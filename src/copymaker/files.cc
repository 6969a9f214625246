/*
 * Wraps the POSIX calls the copy maker uses to look at, open, list and write files by name
 * relative to an open folder descriptor. `inspect` and `open_to_read` both look at the name itself
 * without following links and at the target it reaches. That way a symbolic link whose owner
 * differs from its target's owner is flagged or refused. A `FileStamp` is built from the target's
 * inode, size, and modification and change times in nanoseconds. `UniqueFd` closes the descriptor
 * it owns when it is replaced or destroyed. Failures come back through errno or through a reason
 * text from `strerror`.
 */
#include "copymaker/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace ombrelta::copymaker {

namespace {

// Whole seconds are scaled up and the nanosecond part is added, so {tv_sec 2, tv_nsec 500} gives
// 2000000500.
std::int64_t nanoseconds(const timespec& t) {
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

// The self check keeps a move into itself from closing the descriptor it is about to keep.
UniqueFd& UniqueFd::operator=(UniqueFd&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) close(fd_);
    fd_ = other.release();
  }
  return *this;
}

UniqueFd::~UniqueFd() {
  if (fd_ >= 0) close(fd_);
}

// Leaves -1 behind, so the destructor closes nothing.
int UniqueFd::release() {
  const int fd = fd_;
  fd_ = -1;
  return fd;
}

EntryInfo inspect(int dir, std::string_view name) {
  const std::string path(name);
  EntryInfo info;
  struct stat own {};
  // When the name cannot be looked at, the kind stays `kMissing` and the other fields keep their
  // defaults.
  if (fstatat(dir, path.c_str(), &own, AT_SYMLINK_NOFOLLOW) != 0) return info;
  struct stat target = own;
  info.link = S_ISLNK(own.st_mode);
  if (info.link) {
    // Following the link fails when its target is missing or unreachable; mode and stamp then stay
    // zero.
    if (fstatat(dir, path.c_str(), &target, 0) != 0) {
      info.kind = EntryInfo::Kind::kBrokenLink;
      return info;
    }
    info.foreign_link = own.st_uid != target.st_uid;
  }
  info.kind = kind_of(target.st_mode);
  info.mode = target.st_mode;
  info.stamp = stamp_from(target);
  return info;
}

FileStamp stamp_of(int fd) {
  struct stat st {};
  if (fstat(fd, &st) != 0) return {};
  return stamp_from(st);
}

UniqueFd open_folder(const std::string& path) {
  return UniqueFd(open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
}

UniqueFd open_subfolder(int dir, std::string_view name) {
  return UniqueFd(
      openat(dir, std::string(name).c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
}

bool list_names(int dir, std::vector<std::string>& names) {
  // The listing gets a descriptor of its own: closedir() closes it.
  const int own = openat(dir, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (own < 0) return false;
  DIR* listing = fdopendir(own);
  if (listing == nullptr) {
    // `close` could overwrite errno, so the failure of `fdopendir` is saved and restored.
    const int error = errno;
    close(own);
    errno = error;
    return false;
  }
  // `readdir` returns null both at the end and on an error; only errno tells the two apart.
  errno = 0;
  while (const dirent* entry = readdir(listing)) {
    const std::string_view name = entry->d_name;
    if (name != "." && name != "..") names.emplace_back(name);
  }
  const int error = errno;
  closedir(listing);
  errno = error;
  return error == 0;
}

UniqueFd open_to_read(int dir, std::string_view name, std::string& reason) {
  const std::string path(name);
  // `O_NONBLOCK` and `O_NOCTTY` keep opening a FIFO or terminal from hanging or taking control.
  UniqueFd fd(openat(dir, path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (!fd) {
    reason = error_text(errno);
    return fd;
  }
  struct stat target {};
  struct stat own {};
  // `fstat` sees what was actually opened; the second look, without following links, tells whether
  // the name was a link.
  if (fstat(fd.get(), &target) != 0 || fstatat(dir, path.c_str(), &own, AT_SYMLINK_NOFOLLOW) != 0) {
    reason = error_text(errno);
    return UniqueFd();
  }
  if (!S_ISREG(target.st_mode)) {
    reason = S_ISDIR(target.st_mode) ? "a folder, not a file" : "not a regular file";
    return UniqueFd();
  }
  if (S_ISLNK(own.st_mode) && own.st_uid != target.st_uid) {
    reason = "a link to a file of another owner: not read";
    return UniqueFd();
  }
  return fd;
}

bool write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = write(fd, bytes.data(), bytes.size());
    // A write cut short by a signal is tried again, and a partial write continues with the rest.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    // A write of zero bytes would loop forever, so it counts as an I/O error.
    if (n == 0) {
      errno = EIO;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

std::string error_text(int number) { return std::strerror(number); }

}  // namespace ombrelta::copymaker
