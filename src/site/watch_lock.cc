// The lock that keeps one watcher per tree, and who holds it.
#include "site/watch_lock.h"

#include <sys/socket.h>
#include <sys/un.h>

#include <cerrno>
#include <cstddef>
#include <cstring>

#include "companion/files.h"

namespace ombrelta::site {

namespace {

// "\0ombrelta-site-watch-DEVICE-INODE".
socklen_t lock_address(const struct stat& root, sockaddr_un& address) {
  address = sockaddr_un{};
  address.sun_family = AF_UNIX;
  const std::string name =
      "ombrelta-site-watch-" + std::to_string(root.st_dev) + "-" + std::to_string(root.st_ino);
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

}  // namespace

WatchLock take_watch_lock(const struct stat& root) {
  WatchLock lock;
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
