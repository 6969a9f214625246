// Working folder and texts opened for reading.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <utility>

#include "platform/errno_map_posix.h"
#include "platform/file_error.h"
#include "platform/open_to_read_posix.h"
#include "platform/posix_platform_posix.h"

namespace ombrelta {

namespace {

// Owns the descriptor and closes it on destruction; reads by absolute offset with pread, so no
// shared file position is involved.
class FileSource final : public ByteSource {
 public:
  FileSource(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}
  ~FileSource() override { ::close(fd_); }

  std::size_t read_at(std::uint64_t offset, char* buffer, std::size_t n) override {
    for (;;) {
      const ssize_t got = pread(fd_, buffer, n, static_cast<off_t>(offset));
      // Zero means end of file; a short count is returned as it is.
      if (got >= 0) return static_cast<std::size_t>(got);
      // An interrupted read is retried; any other error is fatal and names the file.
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
  // A backslash path such as "a\b" becomes "a/b"; a failure still reports the path as given.
  std::replace(folder.begin(), folder.end(), '\\', '/');
  if (chdir(folder.c_str()) != 0) fail(windows_error(errno, Doing::kChangingFolder), path);
  // Reached only after a successful chdir.
  indexes_.clear();
}

std::string PosixPlatform::full_path() {
  std::string path(4096, '\0');
  // ERANGE means the buffer is too small: 4096 bytes, then 8192, and so on.
  while (getcwd(path.data(), path.size()) == nullptr) {
    if (errno != ERANGE) fail(windows_error(errno, Doing::kOther), "working folder");
    path.resize(path.size() * 2);
  }
  // Cuts the path at getcwd's terminating zero.
  path.resize(path.find('\0'));
  return path;
}

bool PosixPlatform::at_root() { return full_path() == "/"; }

std::unique_ptr<ByteSource> PosixPlatform::open_text(std::string_view path) {
  // Running out of handles or memory is not "cannot be opened": the page
  // would lose its title or a row's description without a word.
  const OpenedToRead opened = open_to_read_at(AT_FDCWD, path);
  if (opened.refusal == ReadRefusal::kError && short_of_resources(opened.error)) {
    fail(windows_error(opened.error, Doing::kOpening), path);
  }
  // Any other refusal makes the text count as absent.
  if (opened.fd < 0) return nullptr;
  // Clearing O_NONBLOCK makes later preads wait for data instead of failing with EAGAIN.
  fcntl(opened.fd, F_SETFL, fcntl(opened.fd, F_GETFL) & ~O_NONBLOCK);
  return std::make_unique<FileSource>(opened.fd, std::string(path));
}

}  // namespace ombrelta
