// Working folder and texts opened for reading.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <utility>

#include "platform/errno_map_posix.h"
#include "platform/file_error.h"
#include "platform/posix_platform_posix.h"

namespace ombrelta {

namespace {

class FileSource final : public ByteSource {
 public:
  FileSource(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}
  ~FileSource() override { ::close(fd_); }

  std::size_t read_at(std::uint64_t offset, char* buffer, std::size_t n) override {
    for (;;) {
      const ssize_t got = pread(fd_, buffer, n, static_cast<off_t>(offset));
      if (got >= 0) return static_cast<std::size_t>(got);
      if (errno != EINTR) fail(windows_error(errno, Doing::kReading), path_);
    }
  }

 private:
  int fd_;
  std::string path_;
};

}  // namespace

void PosixPlatform::change_dir(std::string_view path) {
  std::string folder(path);
  std::replace(folder.begin(), folder.end(), '\\', '/');
  if (chdir(folder.c_str()) != 0) fail(windows_error(errno, Doing::kChangingFolder), path);
  indexes_.clear();
}

std::string PosixPlatform::full_path() {
  std::string path(4096, '\0');
  while (getcwd(path.data(), path.size()) == nullptr) {
    if (errno != ERANGE) fail(windows_error(errno, Doing::kOther), "working folder");
    path.resize(path.size() * 2);
  }
  path.resize(path.find('\0'));
  return path;
}

bool PosixPlatform::at_root() { return full_path() == "/"; }

namespace {

// The link at `path` is still the one lstat() described as `link`.
bool same_link(const std::string& path, const struct stat& link) {
  struct stat now {};
  return lstat(path.c_str(), &now) == 0 && S_ISLNK(now.st_mode) && now.st_dev == link.st_dev &&
         now.st_ino == link.st_ino && now.st_uid == link.st_uid;
}

}  // namespace

std::unique_ptr<ByteSource> PosixPlatform::open_text(std::string_view path) {
  const std::string name(path);
  // Running out of handles or memory is not "cannot be opened": the page
  // would lose its title or a row's description without a word.
  const auto give_up = [&](int err) -> std::unique_ptr<ByteSource> {
    if (short_of_resources(err)) fail(windows_error(err, Doing::kOpening), path);
    return nullptr;
  };
  struct stat link {};
  if (lstat(name.c_str(), &link) != 0) return give_up(errno);
  const bool linked = S_ISLNK(link.st_mode);
  // Non-blocking, so that a FIFO cannot hold the run; a name that was no
  // link a moment ago is not followed if it has become one.
  const int fd = open(name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | (linked ? 0 : O_NOFOLLOW));
  if (fd < 0) return give_up(errno);
  auto source = std::make_unique<FileSource>(fd, name);
  struct stat st {};
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return nullptr;
  // A link is followed only when its owner also owns what it leads to, so
  // that a link planted in a shared folder cannot publish a file that only
  // the user running the program may read.
  if (linked && (link.st_uid != st.st_uid || !same_link(name, link))) return nullptr;
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return source;
}

}  // namespace ombrelta
