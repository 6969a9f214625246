#pragma once

#include <functional>
#include <mutex>
#include <random>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "companion/files.h"
#include "companion/result.h"

namespace ombrelta::copymaker {

// True for the names of the files a run writes before they are complete:
// a dot, then "ombrelta-copy-" and 16 hexadecimal digits. Such a name holds
// neither ".htm" nor a picture or document type, so no listing of the index
// program picks it up.
bool is_unfinished_copy_name(std::string_view name);

// The files being written under a temporary name, each renamed over its
// final name when complete. The stop removes every unfinished one at once
// and lets no new one start or finish, so that a run stopped by a signal
// leaves nothing half written.
class UnfinishedFiles {
 public:
  explicit UnfinishedFiles(std::stop_token stop = {});

  // A file being written, open for writing, and its temporary name.
  struct File {
    companion::UniqueFd fd;
    std::string name;
  };

  // A new empty file in the folder `dir`; failed with the system's reason
  // when it cannot be made, stopped after the stop. `dir` stays open until
  // the file is finished or abandoned.
  companion::Result<File> create(int dir);
  // Gives the complete file `name` the name `final_name`, replacing what had
  // that name (a link is replaced, never written through); failed with the
  // system's reason when it cannot be, stopped after the stop (the file is
  // then gone).
  companion::Result<> finish(int dir, const std::string& name, std::string_view final_name);
  // Puts the complete file `name`, open as `fd`, in place under
  // `final_name` as finish() does; when `synced`, only once its bytes have
  // reached the disk, so that after a power cut the name holds the old file
  // or the new one, never a name without its bytes. Failed with what to
  // tell of it ("cannot be written: ..." when the bytes cannot be synced,
  // "cannot be renamed into place: ..."), the file then gone; stopped after
  // the stop.
  companion::Result<> publish(int dir, int fd, const std::string& name, std::string_view final_name,
                              bool synced);
  // Removes a file that will not be finished.
  void abandon(int dir, const std::string& name);

  bool stopped() const { return stop_.stop_requested(); }
  const std::stop_token& stop_token() const { return stop_; }

 private:
  struct Open {
    int dir;
    std::string name;
  };
  void forget(int dir, const std::string& name);
  void remove_all();

  // Taken alone: only files are made, renamed and removed under it.
  std::mutex mutex_;
  std::vector<Open> open_;
  std::mt19937_64 random_{std::random_device{}()};  // for new names
  std::stop_token stop_;
  std::stop_callback<std::function<void()>> on_stop_;  // last: it uses the others
};

// Removes the unfinished files that a run killed outright left in the folder
// `dir`. Call it only while no other run can be writing there.
void remove_unfinished(int dir);

}  // namespace ombrelta::copymaker
