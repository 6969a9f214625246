// Files opened for reading without a window between the check of a link
// and the open.
#include "platform/open_to_read_posix.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

namespace ombrelta {

namespace {

constexpr int kReadFlags = O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;

// Closes a descriptor when it goes, unless released.
class Held {
 public:
  explicit Held(int fd) : fd_(fd) {}
  Held(const Held&) = delete;
  Held& operator=(const Held&) = delete;
  ~Held() {
    if (fd_ >= 0) close(fd_);
  }
  int get() const { return fd_; }
  int release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
  }

 private:
  int fd_;
};

OpenedToRead failed(int error) { return {-1, ReadRefusal::kError, error}; }

// `fd` when it is a regular file; refused otherwise.
OpenedToRead regular(Held& fd) {
  struct stat st {};
  if (fstat(fd.get(), &st) != 0) return failed(errno);
  if (S_ISDIR(st.st_mode)) return {-1, ReadRefusal::kFolder, 0};
  if (!S_ISREG(st.st_mode)) return {-1, ReadRefusal::kNotRegular, 0};
  return {fd.release(), ReadRefusal::kNone, 0};
}

// The text of the link held as `link` (an O_PATH descriptor of it).
bool link_text(int link, std::size_t size, std::string& text) {
  text.assign(size + 1, '\0');
  for (;;) {
    const ssize_t n = readlinkat(link, "", text.data(), text.size());
    if (n < 0) return false;
    if (static_cast<std::size_t>(n) < text.size()) {
      text.resize(static_cast<std::size_t>(n));
      return true;
    }
    text.resize(text.size() * 2);  // the link grew: it cannot, but read it whole
  }
}

// Follows the link held as `link` (owned by `owner`) from its folder `dir`,
// and keeps what it leads to only when `owner` owns that too.
OpenedToRead through_link(int dir, int link, const struct stat& own) {
  std::string target;
  if (!link_text(link, static_cast<std::size_t>(own.st_size), target)) return failed(errno);
  Held fd(openat(dir, target.c_str(), kReadFlags));
  if (fd.get() < 0) return failed(errno);
  struct stat st {};
  if (fstat(fd.get(), &st) != 0) return failed(errno);
  if (S_ISREG(st.st_mode) && st.st_uid != own.st_uid) return {-1, ReadRefusal::kOtherOwner, 0};
  return regular(fd);
}

OpenedToRead open_in(int dir, const char* name) {
  // A name that is no link opens at once; one that is a link, or becomes one
  // between these two opens, is followed from the link itself, held open.
  for (int attempt = 0; attempt < 8; ++attempt) {
    Held fd(openat(dir, name, kReadFlags | O_NOFOLLOW));
    if (fd.get() >= 0) return regular(fd);
    if (errno != ELOOP) return failed(errno);
    Held link(openat(dir, name, O_PATH | O_NOFOLLOW | O_CLOEXEC));
    if (link.get() < 0) return failed(errno);
    struct stat own {};
    if (fstat(link.get(), &own) != 0) return failed(errno);
    if (S_ISLNK(own.st_mode)) return through_link(dir, link.get(), own);
  }
  return failed(ELOOP);
}

}  // namespace

OpenedToRead open_to_read_at(int dir, std::string_view path) {
  // A link's target is read relative to the link's own folder.
  const std::size_t slash = path.rfind('/');
  if (slash == std::string_view::npos) return open_in(dir, std::string(path).c_str());
  const std::string folder(slash == 0 ? "/" : path.substr(0, slash));
  Held parent(openat(dir, folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (parent.get() < 0) return failed(errno);
  return open_in(parent.get(), std::string(path.substr(slash + 1)).c_str());
}

}  // namespace ombrelta
