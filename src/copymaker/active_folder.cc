// A picture folder while its pictures are worked on.
#include "copymaker/active_folder.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "copymaker/folder_lock.h"

namespace ombrelta::copymaker {

ActiveFolder::ActiveFolder(const FolderPlan& plan, const CopySettings& settings, std::size_t index)
    : plan_(plan),
      settings_(settings),
      index_(index),
      facts_(settings.sizes.size()),
      fact_files_(settings.sizes.size()) {
  for (std::size_t i = 0; i < settings.sizes.size(); ++i) {
    copy_folders_.push_back(std::make_unique<CopyFolder>());
  }
}

companion::Result<> ActiveFolder::open(std::stop_token stop, const std::function<void()>& on_wait) {
  dir_ = open_requested(plan_.request, problem_);
  if (!dir_) return companion::Failed{problem_};
  if (!settings_.dry_run) {
    companion::Result<bool> locked = take_folder_lock(dir_.get(), std::move(stop), on_wait);
    if (locked.stopped()) return companion::Stopped{};
    if (locked.failed()) {
      problem_ = "cannot be locked: " + locked.reason();
      return companion::Failed{problem_};
    }
    locked_ = locked.value();
    // Renditions and web copies are written in the picture folder itself.
    if (!settings_.rendition_types.empty() || !settings_.video_types.empty()) {
      remove_unfinished(dir_.get());
    }
  }
  for (std::size_t i = 0; i < copy_folders_.size(); ++i) {
    if (!plan_.copy_folders[i].problem.empty()) continue;
    const companion::UniqueFd& fd = copy_folders_[i]->fd =
        companion::open_subfolder(dir_.get(), settings_.sizes[i].folder);
    if (!fd) continue;
    if (!settings_.dry_run) remove_unfinished(fd.get());
    fact_files_[i] = read_fact_file(fd.get());
    facts_.read(i, fact_files_[i]);
  }
  for (const auto& [name, fact] : plan_.renditions) facts_.note_rendition(name, fact);
  for (const auto& [name, fact] : plan_.videos.kept) facts_.note_web_copy(name, fact);
  return companion::done();
}

int ActiveFolder::copy_dir(std::size_t i) const {
  CopyFolder& folder = *copy_folders_[i];
  const std::lock_guard lock(folder.mutex);
  return folder.fd.get();
}

int ActiveFolder::writable_copy_dir(std::size_t i, std::string& why) {
  CopyFolder& folder = *copy_folders_[i];
  const std::lock_guard lock(folder.mutex);
  if (folder.fd) return folder.fd.get();
  const std::string& name = settings_.sizes[i].folder;
  if (mkdirat(dir_.get(), name.c_str(), 0777) == 0) {
    folder.made = true;
  } else if (errno != EEXIST) {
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

void ActiveFolder::copy_landed(std::size_t i) {
  CopyFolder& folder = *copy_folders_[i];
  const std::lock_guard lock(folder.mutex);
  folder.landed = true;
}

void ActiveFolder::rendition_landed() {
  std::string why;
  if (!copy_folders_.empty() && writable_copy_dir(0, why) >= 0) copy_landed(0);
}

void ActiveFolder::write_fact_file(std::size_t i, UnfinishedFiles& unfinished) {
  const int dir = copy_folders_[i]->fd.get();
  const std::string text = facts_.text(i);
  if (dir < 0 || text == fact_files_[i]) return;
  // Only remembered facts: when it cannot be written, the next run reads
  // the headers again.
  companion::Result<UnfinishedFiles::File> file = unfinished.create(dir);
  if (!file.done()) return;
  if (!companion::write_all(file.value().fd.get(), text)) {
    unfinished.abandon(dir, file.value().name);
    return;
  }
  unfinished.finish(dir, file.value().name, kFactFileName);
}

void ActiveFolder::close(UnfinishedFiles& unfinished) {
  if (dir_ && problem_.empty() && !settings_.dry_run) {
    for (std::size_t i = 0; i < copy_folders_.size(); ++i) {
      CopyFolder& folder = *copy_folders_[i];
      if (folder.made && !folder.landed) {
        // Made for copies whose pictures then failed to decode: a copy
        // folder appears with its first copy, not before.
        folder.fd = companion::UniqueFd();
        unlinkat(dir_.get(), settings_.sizes[i].folder.c_str(), AT_REMOVEDIR);
      } else {
        write_fact_file(i, unfinished);
      }
    }
  }
  copy_folders_.clear();
  // The lock belongs to the open folder, not to this descriptor: a program
  // that another thread is starting holds a copy of every descriptor from
  // its fork to its exec, and closing ours alone would leave the lock held
  // by that copy for a moment, long enough for the index run that comes
  // next in this folder to find it taken and wait.
  if (locked_) flock(dir_.get(), LOCK_UN);
  locked_ = false;
  dir_ = companion::UniqueFd();
}

}  // namespace ombrelta::copymaker
