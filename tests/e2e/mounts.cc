/*
 * Mounts a size-limited tmpfs or a read-only bind mount on a test folder and wraps it in a Mount
 * whose destructor detaches it. A factory that fails gives nullptr and fills why_not with the
 * system's error text. fill_disk writes one file until its file system is full.
 */
#include "e2e/mounts.h"

#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace ombrelta::e2e {

std::unique_ptr<Mount> Mount::tmpfs(const std::string& path, int kib, std::string& why_not) {
  const std::string options = "size=" + std::to_string(kib) + "k";
  if (mount("tmpfs", path.c_str(), "tmpfs", 0, options.c_str()) != 0) {
    why_not = "cannot mount a tmpfs: " + std::string(std::strerror(errno));
    return nullptr;
  }
  return std::unique_ptr<Mount>(new Mount(path));
}

std::unique_ptr<Mount> Mount::read_only(const std::string& path, std::string& why_not) {
  if (mount(path.c_str(), path.c_str(), nullptr, MS_BIND, nullptr) != 0) {
    why_not = "cannot bind-mount a folder: " + std::string(std::strerror(errno));
    return nullptr;
  }
  std::unique_ptr<Mount> bound(new Mount(path));
  // Returning here destroys bound, which detaches the bind mount made just before.
  if (mount(nullptr, path.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0) {
    why_not = "cannot make a bind mount read-only: " + std::string(std::strerror(errno));
    return nullptr;
  }
  return bound;
}

Mount::~Mount() { umount2(path_.c_str(), MNT_DETACH); }

void fill_disk(const std::string& folder) {
  const int fd = open((folder + "/filler").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  const std::vector<char> block(64 * 1024, 'f');
  std::size_t size = block.size();
  while (size > 0) {
    // After a failed write the block is halved, 64 KiB, 32 KiB and so on down to 1 byte, so the
    // last free bytes are filled before size reaches 0.
    if (write(fd, block.data(), size) < 0) size /= 2;  // the last blocks, smaller
  }
  close(fd);
}

}  // namespace ombrelta::e2e
