// The lock that keeps one watcher per tree, and who holds it.
#include "site/watch_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "companion/files.h"

namespace ombrelta::site {

// Why these two and not a lock on the root folder itself: an flock there
// is what the index and copy runs take, and an OFD write lock needs a
// descriptor open for writing, which a folder cannot have (a read lock is
// shared, so two watchers would both get one).

namespace {

// "ombrelta-site-watch-DEVICE-INODE".
std::string lock_name(const struct stat& root) {
  return "ombrelta-site-watch-" + std::to_string(root.st_dev) + "-" + std::to_string(root.st_ino);
}

// "\0" + the lock's name.
socklen_t lock_address(const struct stat& root, sockaddr_un& address) {
  address = sockaddr_un{};
  address.sun_family = AF_UNIX;
  const std::string name = lock_name(root);
  std::memcpy(address.sun_path + 1, name.data(), name.size());
  return static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
}

// The process listening at `address`, 0 when none can be told.
pid_t holder_of(const sockaddr_un& address, socklen_t length) {
  const companion::UniqueFd probe(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (!probe) return 0;
  if (connect(probe.get(), reinterpret_cast<const sockaddr*>(&address), length) != 0) return 0;
  ucred peer{};
  socklen_t size = sizeof peer;
  if (getsockopt(probe.get(), SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0) return 0;
  return peer.pid;
}

// The folder `name` in `parent` (made with `mode` when missing), when it is
// a folder, not a link, that only its owner may write, and that owner is
// this user or root (or anyone, for root: the user a unit runs as).
companion::UniqueFd runtime_folder(const char* parent, const char* name, mode_t mode) {
  const companion::UniqueFd above = companion::open_folder(parent);
  if (!above) return {};
  if (mkdirat(above.get(), name, mode) != 0 && errno != EEXIST) return {};
  companion::UniqueFd dir = companion::open_subfolder(above.get(), name);
  struct stat st {};
  if (!dir || fstat(dir.get(), &st) != 0) return {};
  const uid_t me = geteuid();
  if ((st.st_mode & (S_IWGRP | S_IWOTH)) != 0) return {};
  if (st.st_uid != 0 && st.st_uid != me && me != 0) return {};
  return dir;
}

// The process number written in a lock file, 0 when none is (yet).
pid_t written_holder(int fd) {
  char text[32] = {};
  if (pread(fd, text, sizeof text - 1, 0) <= 0) return 0;
  const long pid = std::strtol(text, nullptr, 10);
  return pid > 0 ? static_cast<pid_t>(pid) : 0;
}

// Takes the lock file `name` in `dir`: nullopt when it cannot be made there.
// Taken: `lock.file` set and this process's number written in it.
std::optional<bool> take_file(int dir, const std::string& name, WatchLock& lock) {
  // A holder removes the file as it ends: a lock taken on a file no
  // longer under its name is no lock, and is taken again.
  for (int attempt = 0; attempt < 16; ++attempt) {
    companion::UniqueFd fd(
        openat(dir, name.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, 0600));
    struct stat st {};
    if (!fd || fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    if (flock(fd.get(), LOCK_EX | LOCK_NB) != 0) {
      if (errno != EWOULDBLOCK) return std::nullopt;
      lock.holder = written_holder(fd.get());
      if (lock.holder == 0) lock.why = "its lock " + name + " is held";
      return false;
    }
    struct stat named {};
    if (fstatat(dir, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0 || named.st_dev != st.st_dev ||
        named.st_ino != st.st_ino) {
      continue;
    }
    const std::string pid = std::to_string(getpid()) + "\n";
    if (ftruncate(fd.get(), 0) != 0 || !companion::write_all(fd.get(), pid)) return std::nullopt;
    lock.file = std::move(fd);
    return true;
  }
  return std::nullopt;
}

// The lock file, in the first runtime folder that takes it: false when
// another watcher holds it.
bool take_lock_file(const struct stat& root, WatchLock& lock) {
  const std::string name = lock_name(root);
  std::vector<companion::UniqueFd> folders;
  folders.push_back(runtime_folder("/run", "ombrelta-site", 0755));
  if (const char* user = std::getenv("XDG_RUNTIME_DIR"); user != nullptr && *user == '/') {
    folders.push_back(runtime_folder(user, "ombrelta-site", 0700));
  }
  for (companion::UniqueFd& dir : folders) {
    if (!dir) continue;
    const std::optional<bool> taken = take_file(dir.get(), name, lock);
    if (!taken) continue;
    if (!*taken) return false;
    lock.runtime = std::move(dir);
    lock.file_name = name;
    return true;
  }
  return true;
}

}  // namespace

WatchLock::~WatchLock() {
  if (file && runtime) unlinkat(runtime.get(), file_name.c_str(), 0);
}

WatchLock take_watch_lock(const struct stat& root) {
  WatchLock lock;
  if (!take_lock_file(root, lock)) return lock;
  sockaddr_un address;
  const socklen_t length = lock_address(root, address);
  companion::UniqueFd fd(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (!fd) {
    lock.why = companion::error_text(errno);
    return lock;
  }
  if (bind(fd.get(), reinterpret_cast<const sockaddr*>(&address), length) == 0 &&
      listen(fd.get(), 1) == 0) {
    lock.socket = std::move(fd);
    return lock;
  }
  const int error = errno;
  lock.holder = error == EADDRINUSE ? holder_of(address, length) : 0;
  if (lock.holder == 0) lock.why = companion::error_text(error);
  return lock;
}

}  // namespace ombrelta::site
