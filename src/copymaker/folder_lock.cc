// The lock of a picture folder, waited for until it is free or the run stops.
#include "copymaker/folder_lock.h"

#include <fcntl.h>
#include <sys/file.h>

#include <cerrno>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>

#include "companion/files.h"
#include "platform/no_locks_posix.h"

namespace ombrelta::copymaker {

namespace {

// 0 once the lock is taken, else why not (EWOULDBLOCK: another run holds
// it, when `wait` is false).
int lock(int fd, bool wait) {
  for (;;) {
    if (flock(fd, wait ? LOCK_EX : LOCK_EX | LOCK_NB) == 0) return 0;
    if (errno != EINTR) return errno;
  }
}

// A wait for a lock that another thread does, blocked in flock() until the
// lock is free: no notice comes when another process gives a lock up, and
// a blocked flock() cannot be ended from outside.
struct LockWait {
  std::mutex mutex;
  std::condition_variable_any ended;
  std::optional<int> error;  // set when the waiting thread is done
  bool left = false;         // the stop came first: a lock taken after it is given up
};

// Waits on a thread of its own for the lock of the open file description
// of `fd`; the lock is ours once it is taken, as it is the same one.
companion::Result<int> wait_for_lock(int fd, std::stop_token stop) {
  auto wait = std::make_shared<LockWait>();
  companion::UniqueFd own(fcntl(fd, F_DUPFD_CLOEXEC, 0));
  if (!own) return companion::Failed{companion::error_text(errno)};
  try {
    std::thread([wait, own = std::move(own)] {
      const int error = lock(own.get(), true);
      const std::lock_guard guard(wait->mutex);
      if (wait->left && error == 0) flock(own.get(), LOCK_UN);
      wait->error = error;
      wait->ended.notify_all();
    }).detach();
  } catch (const std::system_error& e) {
    return companion::Failed{companion::error_text(e.code().value())};
  }
  std::unique_lock guard(wait->mutex);
  if (!wait->ended.wait(guard, stop, [&] { return wait->error.has_value(); })) {
    wait->left = true;
    return companion::Stopped{};
  }
  return *wait->error;
}

}  // namespace

companion::Result<bool> take_folder_lock(int dir, std::stop_token stop,
                                         const std::function<void()>& on_wait) {
  int error = lock(dir, false);
  if (error == EWOULDBLOCK) {
    on_wait();
    companion::Result<int> waited = wait_for_lock(dir, std::move(stop));
    if (!waited.done())
      return waited.stopped() ? companion::Result<bool>(companion::Stopped{})
                              : companion::Failed{waited.reason()};
    error = waited.value();
  }
  if (error == 0) return true;
  if (no_locks_here(error)) return false;
  return companion::Failed{companion::error_text(error)};
}

}  // namespace ombrelta::copymaker
