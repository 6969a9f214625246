// A picture folder while its pictures are worked on: its lock, taken and
// given up.
#include "copymaker/active_folder.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include "copymaker/plan.h"
#include "support/files.h"

namespace ombrelta::copymaker {
namespace {

using ombrelta::testing::TempDir;
using ombrelta::testing::write_file;

// Whether another open of the folder could take its lock now.
bool lock_free(const std::string& folder) {
  const companion::UniqueFd dir = companion::open_folder(folder);
  return dir && flock(dir.get(), LOCK_EX | LOCK_NB) == 0;
}

// A program started by another thread holds copies of this process's
// descriptors from its fork to its exec: the lock is given up all the same
// when the folder is closed, so that the folder's index run never waits for
// it.
TEST(ActiveFolder, TheLockIsGivenUpAtCloseWhileACopyOfItsDescriptorLivesOn) {
  TempDir tmp;
  write_file(tmp / "a.jpg", "picture");
  CopySettings settings;
  settings.sizes = default_sizes();
  FolderPlan plan = plan_folder({tmp.path(), ""}, settings.sizes);
  ActiveFolder folder(plan, settings, 0);
  UnfinishedFiles unfinished;
  bool waited = false;
  ASSERT_TRUE(folder.open(unfinished, [&] { waited = true; }));
  EXPECT_FALSE(waited);
  EXPECT_FALSE(lock_free(tmp.path()));

  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    pause();
    _exit(0);
  }
  folder.close(unfinished);
  const bool free = lock_free(tmp.path());
  kill(child, SIGKILL);
  waitpid(child, nullptr, 0);
  EXPECT_TRUE(free);
}

}  // namespace
}  // namespace ombrelta::copymaker
