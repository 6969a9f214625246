// A picture folder while its pictures are worked on: its lock, taken and
// given up.
#include "copymaker/active_folder.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <future>
#include <thread>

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
  ASSERT_TRUE(folder.open({}, [&] { waited = true; }).done());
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

// Another run holds the folder's lock: the wait ends when it gives the
// lock up, or at once at the stop; a lock taken after the stop is given up.
TEST(ActiveFolder, AWaitForTheLockEndsWhenItIsFreeOrAtTheStop) {
  TempDir tmp;
  write_file(tmp / "a.jpg", "picture");
  CopySettings settings;
  settings.sizes = default_sizes();
  const FolderPlan plan = plan_folder({tmp.path(), ""}, settings.sizes);
  UnfinishedFiles unfinished;
  for (const bool stop_first : {false, true}) {
    SCOPED_TRACE(stop_first ? "stopped" : "given up");
    const companion::UniqueFd other = companion::open_folder(tmp.path());
    ASSERT_EQ(flock(other.get(), LOCK_EX), 0);
    ActiveFolder folder(plan, settings, 0);
    std::stop_source stop;
    std::promise<void> waiting;
    std::future<companion::Result<>> opened = std::async(std::launch::async, [&] {
      return folder.open(stop.get_token(), [&] { waiting.set_value(); });
    });
    waiting.get_future().wait();
    EXPECT_EQ(opened.wait_for(std::chrono::milliseconds(100)), std::future_status::timeout);
    if (stop_first) {
      stop.request_stop();
      EXPECT_TRUE(opened.get().stopped());
      ASSERT_EQ(flock(other.get(), LOCK_UN), 0);
      // The waiting thread takes the lock and gives it up.
      bool free = false;
      for (int i = 0; i < 500 && !free; ++i) {
        free = lock_free(tmp.path());
        if (!free) std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
      EXPECT_TRUE(free);
    } else {
      ASSERT_EQ(flock(other.get(), LOCK_UN), 0);
      EXPECT_TRUE(opened.get().done());
      EXPECT_FALSE(lock_free(tmp.path()));
      folder.close(unfinished);
      EXPECT_TRUE(lock_free(tmp.path()));
    }
  }
}

}  // namespace
}  // namespace ombrelta::copymaker
