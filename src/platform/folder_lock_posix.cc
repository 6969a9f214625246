// One run per folder: an exclusive lock on the working folder itself, held
// to the end of the run (the end of the process releases it).
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <string_view>

#include "platform/errno_map_posix.h"
#include "platform/file_error.h"
#include "platform/no_locks_posix.h"
#include "platform/posix_platform_posix.h"
#include "platform/unfinished_name.h"

namespace ombrelta {

bool no_locks_here(int error) {
  return error == ENOLCK || error == EOPNOTSUPP || error == ENOTSUP || error == ENOSYS ||
         error == EINVAL;
}

namespace {

// Nothing is said when there was no wait.
void say_waiting() {
  const std::string line = std::string(kWaitingLine) + "\n";
  if (::write(STDERR_FILENO, line.data(), line.size()) < 0) {
    // Nobody to tell: wait all the same.
  }
}

// Removes the unfinished pages that a run killed outright left behind. Only
// under the lock: then no other run can be writing them.
void remove_leftovers() {
  DIR* dir = opendir(".");
  if (dir == nullptr) return;
  while (const dirent* d = readdir(dir)) {
    if (is_unfinished_page_name(d->d_name)) unlink(d->d_name);
  }
  closedir(dir);
}

}  // namespace

PosixPlatform::~PosixPlatform() {
  if (folder_lock_ >= 0) ::close(folder_lock_);
}

void PosixPlatform::lock_folder() {
  if (folder_lock_ >= 0) return;
  const int fd = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) {
    // A folder that may be entered but not read cannot be locked (nor
    // listed: the run finds nothing there).
    if (errno == EACCES) return;
    fail(windows_error(errno, Doing::kOpening), ".");
  }
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    int err = errno;
    if (err == EWOULDBLOCK) {
      say_waiting();
      while ((err = flock(fd, LOCK_EX) == 0 ? 0 : errno) == EINTR) {
      }
    }
    if (err != 0) {
      ::close(fd);
      if (no_locks_here(err)) return;
      fail(windows_error(err, Doing::kOther), ".");
    }
  }
  folder_lock_ = fd;
  remove_leftovers();
}

}  // namespace ombrelta
