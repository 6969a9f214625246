/*
 * Wraps POSIX files for the companion programs. An owning descriptor is closed on destruction or
 * reassignment. Folders and subfolders are opened with close-on-exec, a folder's names are listed,
 * files are opened to read with a text reason for each refusal, bytes are written in full and
 * error numbers are turned into text. Failures are reported through errno, which is saved across
 * the cleanup calls that could change it.
 */
#include "companion/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/open_to_read_posix.h"
#include "platform/write_all_posix.h"

namespace ombrelta::companion {

UniqueFd& UniqueFd::operator=(UniqueFd&& other) noexcept {
  // A self-move leaves the descriptor open; otherwise the old descriptor is closed before the
  // other's is taken.
  if (this != &other) {
    if (fd_ >= 0) close(fd_);
    fd_ = other.release();
  }
  return *this;
}

UniqueFd::~UniqueFd() {
  if (fd_ >= 0) close(fd_);
}

int UniqueFd::release() {
  const int fd = fd_;
  fd_ = -1;
  return fd;
}

UniqueFd open_folder(const std::string& path) {
  return UniqueFd(open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
}

UniqueFd open_subfolder(int dir, std::string_view name) {
  // O_NOFOLLOW makes openat fail when the name is a symbolic link, so a link to a folder is not
  // entered.
  return UniqueFd(
      openat(dir, std::string(name).c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
}

bool list_names(int dir, std::vector<std::string>& names) {
  // The listing gets a descriptor of its own: closedir() closes it.
  const int own = openat(dir, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (own < 0) return false;
  DIR* listing = fdopendir(own);
  if (listing == nullptr) {
    // close may change errno, so the fdopendir error is saved and restored for the caller.
    const int error = errno;
    close(own);
    errno = error;
    return false;
  }
  // readdir returns null both at the end and on an error; only a nonzero errno tells them apart.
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
  const OpenedToRead opened = open_to_read_at(dir, name);
  switch (opened.refusal) {
    case ReadRefusal::kNone: break;
    case ReadRefusal::kError: reason = error_text(opened.error); break;
    case ReadRefusal::kFolder: reason = "a folder, not a file"; break;
    case ReadRefusal::kNotRegular: reason = "not a regular file"; break;
    case ReadRefusal::kOtherOwner: reason = "a link to a file of another owner: not read"; break;
  }
  // The reason is left untouched when opened.refusal is kNone.
  return UniqueFd(opened.fd);
}

bool write_all(int fd, std::string_view bytes) {
  const int error = write_all_or_error(fd, bytes);
  if (error == 0) return true;
  // A failure flagged kWroteNothing carries no errno value of its own, so it is reported as EIO.
  errno = error == kWroteNothing ? EIO : error;
  return false;
}

std::string error_text(int number) {
  // strerror() may share its buffer between threads; the GNU strerror_r()
  // returns a text of its own or one written into `text`.
  char text[256];
  return strerror_r(number, text, sizeof text);
}

}  // namespace ombrelta::companion
