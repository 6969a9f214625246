// Pages: each one written to a new file of its own beside it and renamed
// over its name when it is complete, so that readers, a failed or stopped
// run and a run killed outright all leave a whole page behind, old or new.
// A page whose bytes did not change keeps its file.
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <optional>
#include <utility>

#include "platform/errno_map_posix.h"
#include "platform/file_error.h"
#include "platform/posix_platform_posix.h"
#include "platform/stop_signals_posix.h"
#include "platform/unfinished_name.h"
#include "platform/write_all_posix.h"

namespace ombrelta {

namespace {

// The file a page may keep: a plain page of the run's own (its owner and
// group those a replacement would get, one name, no bits beyond the
// permission bits), as it was found when the page was created.
struct KeptFile {
  dev_t device;
  ino_t inode;
  off_t size;
};

std::optional<KeptFile> keepable(const struct stat& old) {
  const uid_t user = geteuid();
  const bool own = old.st_uid == user && (user == 0 || old.st_gid == getegid());
  if (!S_ISREG(old.st_mode) || !own || old.st_nlink != 1 || (old.st_mode & 07000) != 0) {
    return std::nullopt;
  }
  return KeptFile{old.st_dev, old.st_ino, old.st_size};
}

// True when the open file `fd` is still `file` (a regular file, the same
// one, of the page's size) and holds exactly `page`. Read from a descriptor
// of the file itself, never through a link; a file that cannot be read is
// taken for another page.
bool holds(int fd, const KeptFile& file, std::string_view page) {
  struct stat now {};
  if (fstat(fd, &now) != 0 || !S_ISREG(now.st_mode) || now.st_dev != file.device ||
      now.st_ino != file.inode || now.st_size != static_cast<off_t>(page.size())) {
    return false;
  }
  const auto bytes = std::make_unique_for_overwrite<char[]>(page.size());
  const std::size_t got = read_at_most(fd, 0, bytes.get(), page.size());
  return got == page.size() && page == std::string_view(bytes.get(), got);
}

// A page being written into its unfinished file. Dropped before its close
// (a fatal error, a thrown exception), it removes that file; the file of the
// page's name is never written, so a link of that name is replaced, not
// written through.
class PageFile final : public PageSink {
 public:
  // `old`: the file of the page's name as lstat() found it, when there is
  // one; `serial`: the last serial number given to an unfinished name.
  PageFile(std::string name, std::optional<struct stat> old, std::uint32_t& serial)
      : name_(std::move(name)), old_(old), serial_(serial) {
    if (old_ && S_ISREG(old_->st_mode)) kept_ = keepable(*old_);
  }
  ~PageFile() override {
    if (fd_ >= 0) ::close(fd_);
    if (made_ && !in_place_) discard();
  }
  PageFile(const PageFile&) = delete;
  PageFile& operator=(const PageFile&) = delete;

  // Makes the unfinished file the page is written into; whatever makes the
  // page impossible throws here.
  void make() {
    const bool keeps_mode = old_ && S_ISREG(old_->st_mode);
    {
      const stop_signals::Held held;
      int fd = -1;
      std::string unfinished = make_unfinished(
          static_cast<std::uint32_t>(getpid()), serial_, [&](const std::string& name) {
            // A page that replaces a file is made with that file's permission
            // bits (less the umask) from the start: never readable by more
            // users than the old page, and mostly needing no change afterwards.
            fd = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                      keeps_mode ? old_->st_mode & 0777 : 0666);
            return fd >= 0 || errno != EEXIST;
          });
      if (fd < 0) fail(windows_error(errno, Doing::kOpening), name_);
      unfinished_ = std::move(unfinished);
      fd_ = fd;
      made_ = true;
      slot_ = stop_signals::remember(unfinished_);
    }
    if (keeps_mode) keep_owner_and_mode(*old_);
  }

  // True when the page may keep the file of its name.
  bool may_keep() const { return kept_.has_value(); }

  void write(std::string_view block) override {
    if (!made_) make();
    write_all(fd_, block, name_);
  }

  void close() override {
    if (!made_) make();
    // The new bytes reach the disk before the rename, so that a power cut
    // leaves the old page or the new one on any file system (ext4 with
    // noauto_da_alloc and XFS may otherwise keep the new name with no bytes
    // behind it). Each page is synced on its own rather than the whole file
    // system once at the end: the renames stay with their pages, so a stop
    // or a failure midway leaves every page finished so far in place, and
    // one sync of the file system would also wait for whatever else is
    // being written there. A brand-new page replaces nothing and is not
    // synced.
    if (old_ && fdatasync(fd_) != 0 && errno != EINVAL && errno != EROFS) {
      fail(windows_error(errno, Doing::kWriting), name_);
    }
    if (::close(std::exchange(fd_, -1)) != 0 && errno != EINTR) {
      fail(windows_error(errno, Doing::kWriting), name_);
    }
    if (::rename(unfinished_.c_str(), name_.c_str()) != 0) {
      fail(windows_error(errno, Doing::kWriting), name_);
    }
    in_place_ = true;
    stop_signals::forget(slot_);
  }

  void close_whole(std::string_view page) override {
    if (kept_ && kept_->size == static_cast<off_t>(page.size()) && keep(page)) return;
    if (!page.empty()) write(page);
    close();
  }

 private:
  // Gives the new file the permission bits, owner and group of the file it
  // replaces; owner and group only where the process may set them. Nothing
  // is asked of the system that the new file has already: each change
  // costs the file system an inode update.
  void keep_owner_and_mode(const struct stat& old) {
    struct stat now {};
    if (fstat(fd_, &now) != 0) fail(windows_error(errno, Doing::kOpening), name_);
    if (now.st_uid != old.st_uid || now.st_gid != old.st_gid) {
      if (fchown(fd_, old.st_uid, old.st_gid) != 0 && fchown(fd_, -1, old.st_gid) != 0) {
        // Neither the owner nor the group is the run's to give: the page
        // becomes the run's own.
      }
    }
    if ((now.st_mode & 07777) != (old.st_mode & 0777) && fchmod(fd_, old.st_mode & 0777) != 0) {
      fail(windows_error(errno, Doing::kOpening), name_);
    }
  }

  // Keeps the file of the page's name when it holds `page`, with the time
  // of now, as a replacement would have; false when it does not or cannot
  // be kept, and then the page replaces it.
  bool keep(std::string_view page) {
    const int old = open(name_.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (old < 0) return false;
    const struct timespec now[2] = {{0, UTIME_NOW}, {0, UTIME_NOW}};
    const bool kept = holds(old, *kept_, page) && futimens(old, now) == 0;
    ::close(old);
    if (!kept) return false;
    if (made_) {
      ::close(std::exchange(fd_, -1));
      discard();
    }
    in_place_ = true;
    return true;
  }

  void discard() {
    unlink(unfinished_.c_str());
    stop_signals::forget(slot_);
  }

  std::string name_;
  std::optional<struct stat> old_;
  std::uint32_t& serial_;
  std::optional<KeptFile> kept_;
  std::string unfinished_;
  int fd_ = -1;
  int slot_ = -1;
  bool made_ = false;
  bool in_place_ = false;
};

}  // namespace

std::unique_ptr<PageSink> PosixPlatform::open_page(std::string_view name, bool steady) {
  const std::string path(name);
  struct stat old {};
  const bool replacing = lstat(path.c_str(), &old) == 0;
  if (!replacing && errno != ENOENT) fail(windows_error(errno, Doing::kOpening), name);
  if (replacing && !S_ISREG(old.st_mode) && !S_ISLNK(old.st_mode)) {
    // A folder cannot be replaced by a page; nor is a FIFO, socket or device
    // a page to replace.
    fail(S_ISDIR(old.st_mode) ? error::kAccessDenied : error::kGeneralFailure, name);
  }
  // Windows refuses to overwrite a read-only file, even for an administrator.
  if (replacing && S_ISREG(old.st_mode) && (old.st_mode & S_IWUSR) == 0) {
    fail(error::kAccessDenied, name);
  }
  auto page =
      std::make_unique<PageFile>(path, replacing ? std::optional(old) : std::nullopt, page_serial_);
  // A steady page that may keep its file makes a new one only when it
  // turns out to differ: a run where nothing changed changes nothing in the
  // folder but the times of its pages.
  if (!steady || !page->may_keep()) page->make();
  if (auto it = indexes_.find(std::string_view()); it != indexes_.end()) it->second.add(name);
  return page;
}

std::unique_ptr<PageSink> PosixPlatform::create_page(std::string_view name) {
  return open_page(name, false);
}

std::unique_ptr<PageSink> PosixPlatform::create_steady_page(std::string_view name) {
  return open_page(name, true);
}

}  // namespace ombrelta
