#pragma once

#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <stop_token>
#include <string>
#include <vector>

#include "companion/files.h"
#include "companion/result.h"
#include "copymaker/fact_store.h"
#include "copymaker/plan.h"
#include "copymaker/unfinished_files.h"
#include "rules/settings.h"

namespace ombrelta::copymaker {

// A picture folder while its pictures are worked on: open, and outside a
// dry run locked against other runs (the index program takes the same lock)
// with the unfinished files of killed runs removed from its copy folders.
// It owns the folder's fact store, loaded from the copy folders' fact files
// once the folder is open and locked, and saved to them when it closes.
class ActiveFolder {
 public:
  ActiveFolder(const FolderPlan& plan, const CopySettings& settings, std::size_t index);

  // Opens the folder. Outside a dry run it takes the folder's lock,
  // calling `on_wait` once and waiting while another run holds it; stopped
  // when `stop` came first. On a file system that keeps no locks it goes on
  // without. A folder that cannot be opened or locked fails with the
  // problem() its pictures then fail with.
  companion::Result<> open(std::stop_token stop, const std::function<void()>& on_wait);
  // Writes the fact files that changed and gives up the lock. A copy
  // folder this run made, and no copy landed in, is removed instead.
  void close(UnfinishedFiles& unfinished);

  const FolderPlan& plan() const { return plan_; }
  FactStore& facts() { return facts_; }
  const CopySettings& settings() const { return settings_; }
  std::size_t index() const { return index_; }
  int dir() const { return dir_.get(); }
  // Why the folder could not be opened now; empty when it was.
  const std::string& problem() const { return problem_; }
  // Copy folder `i` to read copies from, or -1 when it holds none.
  int copy_dir(std::size_t i) const;
  // Copy folder `i` to write copies to, made when missing; -1 and why when
  // it cannot be.
  int writable_copy_dir(std::size_t i, std::string& why);
  // A copy was put in place in copy folder `i`.
  void copy_landed(std::size_t i);
  // A rendition was put in place in the folder: the first copy folder,
  // made when missing, keeps its fact file, which remembers it, even
  // when no copy lands there.
  void rendition_landed();

  // The pictures not yet done.
  std::atomic<std::size_t> remaining{0};

 private:
  struct CopyFolder {
    std::mutex mutex;        // guards the others
    companion::UniqueFd fd;  // made by the first copy written there, if missing
    bool made = false;       // by this run
    bool landed = false;     // a copy was put in place there
  };
  void write_fact_file(std::size_t i, UnfinishedFiles& unfinished);

  const FolderPlan& plan_;
  const CopySettings& settings_;
  std::size_t index_;
  companion::UniqueFd dir_;
  bool locked_ = false;
  std::string problem_;
  std::vector<std::unique_ptr<CopyFolder>> copy_folders_;
  FactStore facts_;
  std::vector<std::string> fact_files_;  // as read, one per copy folder
};

}  // namespace ombrelta::copymaker
