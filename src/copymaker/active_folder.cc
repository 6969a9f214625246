#include "copymaker/active_folder.h"

#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <thread>
#include <utility>

namespace ombrelta::copymaker {

ActiveFolder::ActiveFolder(FolderPlan& plan, const CopySettings& settings, std::size_t index)
    : plan_(plan), settings_(settings), index_(index) {
  for (std::size_t i = 0; i < settings.sizes.size(); ++i) {
    copy_folders_.push_back(std::make_unique<CopyFolder>());
  }
}

bool ActiveFolder::open(const UnfinishedFiles& unfinished, const std::function<void()>& on_wait) {
  dir_ = companion::open_folder(plan_.request.path);
  if (!dir_) {
    problem_ = companion::error_text(errno);
    return true;
  }
  if (!settings_.dry_run && flock(dir_.get(), LOCK_EX | LOCK_NB) != 0) {
    // Polled, so that a stop ends the wait.
    on_wait();
    while (flock(dir_.get(), LOCK_EX | LOCK_NB) != 0) {
      if (unfinished.stopped()) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  }
  for (std::size_t i = 0; i < copy_folders_.size(); ++i) {
    if (!plan_.copy_folders[i].problem.empty()) continue;
    copy_folders_[i]->fd = companion::open_subfolder(dir_.get(), settings_.sizes[i].folder);
    if (copy_folders_[i]->fd && !settings_.dry_run) remove_unfinished(copy_folders_[i]->fd.get());
  }
  return true;
}

int ActiveFolder::copy_dir(std::size_t i) const { return copy_folders_[i]->fd.get(); }

int ActiveFolder::writable_copy_dir(std::size_t i, std::string& why) {
  CopyFolder& folder = *copy_folders_[i];
  const std::lock_guard lock(folder.mutex);
  if (folder.fd) return folder.fd.get();
  const std::string& name = settings_.sizes[i].folder;
  if (mkdirat(dir_.get(), name.c_str(), 0777) != 0 && errno != EEXIST) {
    why = "cannot be made: " + companion::error_text(errno);
    return -1;
  }
  folder.fd = companion::open_subfolder(dir_.get(), name);
  if (!folder.fd) {
    why = errno == ELOOP || errno == ENOTDIR ? "not a folder" : companion::error_text(errno);
    return -1;
  }
  return folder.fd.get();
}

bool ActiveFolder::first_to_tell(std::size_t i) {
  CopyFolder& folder = *copy_folders_[i];
  const std::lock_guard lock(folder.mutex);
  return !std::exchange(folder.told, true);
}

void ActiveFolder::write_fact_file(std::size_t i, UnfinishedFiles& unfinished) {
  const int dir = copy_folders_[i]->fd.get();
  const std::string text = plan_.facts->text(i);
  if (dir < 0 || text == plan_.fact_files[i]) return;
  // Only remembered facts: when it cannot be written, the next run reads
  // the headers again.
  std::string name;
  const companion::UniqueFd fd = unfinished.create(dir, name);
  if (!fd) return;
  if (!companion::write_all(fd.get(), text)) {
    unfinished.abandon(dir, name);
    return;
  }
  unfinished.finish(dir, name, kFactFileName);
}

void ActiveFolder::close(UnfinishedFiles& unfinished) {
  if (dir_ && problem_.empty() && !settings_.dry_run) {
    for (std::size_t i = 0; i < copy_folders_.size(); ++i) write_fact_file(i, unfinished);
  }
  copy_folders_.clear();
  dir_ = companion::UniqueFd();  // gives up the lock
}

}  // namespace ombrelta::copymaker
