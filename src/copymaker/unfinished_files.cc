// Files written under a temporary name, renamed into place when complete.
#include "copymaker/unfinished_files.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>

#include "platform/unfinished_name.h"

namespace ombrelta::copymaker {

namespace {

// Every temporary name starts with this prefix, followed by kDigits hexadecimal digits.
constexpr std::string_view kPrefix = ".ombrelta-copy-";
constexpr std::size_t kDigits = 16;

std::string name_of(std::uint64_t value) {
  std::string name(kPrefix);
  // The high 32 bits are written first, then the low 32.
  append_hex(name, static_cast<std::uint32_t>(value >> 32));
  append_hex(name, static_cast<std::uint32_t>(value));
  return name;
}

}  // namespace

bool is_unfinished_copy_name(std::string_view name) {
  return name.starts_with(kPrefix) && is_hex(name.substr(kPrefix.size()), kDigits);
}

// If the stop was already requested, std::stop_callback runs remove_all here in the constructor;
// otherwise it runs on the thread that requests the stop.
UnfinishedFiles::UnfinishedFiles(std::stop_token stop)
    : stop_(std::move(stop)), on_stop_(stop_, [this] { remove_all(); }) {}

companion::Result<UnfinishedFiles::File> UnfinishedFiles::create(int dir) {
  const std::lock_guard lock(mutex_);
  if (stopped()) return companion::Stopped{};
  // O_EXCL never reuses an existing name. A clash (EEXIST) tries a fresh random name, up to 16
  // times; any other error ends the tries at once.
  for (int attempt = 0; attempt < 16; ++attempt) {
    File file{companion::UniqueFd(), name_of(random_())};
    file.fd = companion::UniqueFd(
        openat(dir, file.name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
    if (file.fd) {
      open_.push_back(Open{dir, file.name});
      return file;
    }
    if (errno != EEXIST) break;
  }
  // errno still holds the last openat error: EEXIST after 16 clashes.
  return companion::Failed{companion::error_text(errno)};
}

companion::Result<> UnfinishedFiles::finish(int dir, const std::string& name,
                                            std::string_view final_name) {
  const std::lock_guard lock(mutex_);
  if (stopped()) return companion::Stopped{};
  const bool renamed = renameat(dir, name.c_str(), dir, std::string(final_name).c_str()) == 0;
  // Saved before unlinkat can change errno, so a failed rename reports its own reason.
  const int error = errno;
  // After a failed rename the temporary file is removed, so no call leaves it behind.
  if (!renamed) unlinkat(dir, name.c_str(), 0);
  forget(dir, name);
  if (!renamed) return companion::Failed{companion::error_text(error)};
  return companion::done();
}

companion::Result<> UnfinishedFiles::publish(int dir, int fd, const std::string& name,
                                             std::string_view final_name, bool synced) {
  // Synced before the rename, so the final name only ever points to complete bytes.
  if (synced && fdatasync(fd) != 0) {
    const int error = errno;
    abandon(dir, name);
    // A stop during the sync reports stopped, not failed; the stop has already removed the file.
    if (stopped()) return companion::Stopped{};
    return companion::Failed{"cannot be written: " + companion::error_text(error)};
  }
  companion::Result<> finished = finish(dir, name, final_name);
  // A stopped result passes through unchanged; only a failure gets the rename prefix.
  if (finished.failed()) {
    return companion::Failed{"cannot be renamed into place: " + finished.reason()};
  }
  return finished;
}

void UnfinishedFiles::abandon(int dir, const std::string& name) {
  const std::lock_guard lock(mutex_);
  // Touching open_ here would race with remove_all's work, which the stop has already done.
  if (stopped()) return;  // removed by the stop
  unlinkat(dir, name.c_str(), 0);
  forget(dir, name);
}

// On the stop: a file made before it is removed here, one made after it
// is never made (create() looks at the stop under the same lock).
void UnfinishedFiles::remove_all() {
  const std::lock_guard lock(mutex_);
  // Each dir descriptor must still be open, which is why callers keep `dir` open until finish or
  // abandon.
  for (const Open& file : open_) unlinkat(file.dir, file.name.c_str(), 0);
  open_.clear();
}

void UnfinishedFiles::forget(int dir, const std::string& name) {
  // Removes every entry for that folder and name.
  std::erase_if(open_, [&](const Open& file) { return file.dir == dir && file.name == name; });
}

void remove_unfinished(int dir) {
  std::vector<std::string> names;
  companion::list_names(dir, names);
  for (const std::string& name : names) {
    // Takes no lock and ignores open_. Only the name decides, so files of a run still writing
    // there would be removed too.
    if (is_unfinished_copy_name(name)) unlinkat(dir, name.c_str(), 0);
  }
}

}  // namespace ombrelta::copymaker
