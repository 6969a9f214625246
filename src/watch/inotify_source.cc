// The watch's events from inotify, and its waits on the events, a wake and
// the stop.
#include "watch/inotify_source.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstring>
#include <functional>

namespace ombrelta::watch {

namespace {

constexpr std::uint32_t kMask = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_MODIFY |
                                IN_CLOSE_WRITE | IN_ATTRIB | IN_DELETE_SELF | IN_MOVE_SELF |
                                IN_ONLYDIR | IN_EXCL_UNLINK;

// Milliseconds from now to `until`, rounded up; -1 for no limit.
int timeout_ms(std::optional<Time> until, Time now) {
  if (!until) return -1;
  if (*until <= now) return 0;
  const auto wait = std::chrono::ceil<std::chrono::milliseconds>(*until - now).count();
  return static_cast<int>(std::min<decltype(wait)>(wait, INT_MAX));
}

}  // namespace

InotifySource::InotifySource() : inotify_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
  if (!inotify_) {
    init_error_ = errno;
    return;
  }
  wake_ = companion::UniqueFd(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC));
  if (!wake_) init_error_ = errno;
}

bool InotifySource::ready(std::string& why) const {
  if (init_error_ == 0) return true;
  why = companion::error_text(init_error_);
  if (init_error_ == EMFILE) why += " (the limit fs.inotify.max_user_instances)";
  return false;
}

std::optional<long> InotifySource::watch_limit() {
  std::string reason;
  const companion::UniqueFd fd =
      companion::open_to_read(AT_FDCWD, "/proc/sys/fs/inotify/max_user_watches", reason);
  if (!fd) return std::nullopt;
  char text[32] = {};
  const ssize_t got = read(fd.get(), text, sizeof text - 1);
  if (got <= 0) return std::nullopt;
  char* end = nullptr;
  const long limit = std::strtol(text, &end, 10);
  if (end == text) return std::nullopt;
  return limit;
}

Watches::Added InotifySource::add(FolderId folder, int dir) {
  // The folder held open, by its descriptor: /proc's link to it leads to
  // that very folder, whatever its path has become.
  const std::string held = "/proc/self/fd/" + std::to_string(dir);
  const int watch = inotify_add_watch(inotify_.get(), held.c_str(), kMask);
  if (watch < 0) return errno == ENOSPC ? Added::kLimit : Added::kFailed;
  if (const auto taken = folders_.find(watch); taken != folders_.end() && taken->second != folder) {
    // The folder is watched already as another: its events go there.
    errno = EEXIST;
    return Added::kFailed;
  }
  if (const auto old = watches_.find(folder); old != watches_.end() && old->second == watch) {
    return Added::kWatched;  // the same folder again
  }
  remove(folder);
  folders_[watch] = folder;
  watches_[folder] = watch;
  return Added::kWatched;
}

void InotifySource::remove(FolderId folder) {
  const auto found = watches_.find(folder);
  if (found == watches_.end()) return;
  // Forgotten first: the kernel's IN_IGNORED for it is then no event.
  folders_.erase(found->second);
  inotify_rm_watch(inotify_.get(), found->second);
  watches_.erase(found);
}

void InotifySource::wake() {
  const std::uint64_t one = 1;
  if (::write(wake_.get(), &one, sizeof one) < 0) {
    // The counter is full: a wake is pending anyway.
  }
}

bool InotifySource::wait(std::optional<Time> until, std::stop_token stop,
                         std::vector<Event>& events) {
  const std::stop_callback on_stop(stop, [this] { wake(); });
  if (stop.stop_requested()) return false;
  pollfd fds[2] = {{inotify_.get(), POLLIN, 0}, {wake_.get(), POLLIN, 0}};
  const int ready = poll(fds, 2, timeout_ms(until, now()));
  if (ready < 0 && errno != EINTR) return !stop.stop_requested();
  if (fds[1].revents & POLLIN) {
    std::uint64_t count = 0;
    if (::read(wake_.get(), &count, sizeof count) < 0) {
      // Read by nobody else: nothing to do.
    }
  }
  if (stop.stop_requested()) return false;
  if (fds[0].revents & POLLIN) read_events(events);
  return true;
}

void InotifySource::read_events(std::vector<Event>& events) {
  alignas(inotify_event) char buffer[64 * 1024];
  for (;;) {
    const ssize_t got = ::read(inotify_.get(), buffer, sizeof buffer);
    if (got <= 0) return;  // EAGAIN: all read
    for (ssize_t at = 0; at < got;) {
      inotify_event event;
      std::memcpy(&event, buffer + at, sizeof event);
      const char* name = buffer + at + sizeof event;
      at += static_cast<ssize_t>(sizeof event + event.len);
      if (event.mask & IN_Q_OVERFLOW) {
        events.emplace_back(std::in_place_type<QueueOverflow>);
        continue;
      }
      const auto found = folders_.find(event.wd);
      if (found == folders_.end()) continue;  // a watch removed since
      const FolderId folder = found->second;
      if (event.mask & IN_IGNORED) {
        // Removed with its folder, or its file system unmounted.
        watches_.erase(folder);
        folders_.erase(found);
        events.emplace_back(std::in_place_type<FolderGone>, folder);
      } else if (event.mask & (IN_DELETE_SELF | IN_MOVE_SELF)) {
        events.emplace_back(std::in_place_type<FolderGone>, folder);
      } else if (event.len > 0) {
        events.emplace_back(std::in_place_type<NameEvent>, folder,
                            std::string(name, strnlen(name, event.len)),
                            (event.mask & IN_ISDIR) != 0);
      }
    }
  }
}

}  // namespace ombrelta::watch
