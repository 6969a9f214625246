/*
 * Drives the exchange race between a program under test and a loop that swaps two names.
 * plant_foreign_link prepares the secret file and a link to it that nobody owns. race_exchange
 * starts the swapping loop as a child, calls the test's run repeatedly, tallies the copies each
 * run leaves, and finally stops and reaps the loop.
 */
#include "support/exchange_race.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include "support/child.h"
#include "support/files.h"

namespace ombrelta::testing {

namespace {
constexpr uid_t kNobody = 65534;
}

void plant_foreign_link(const std::string& secret, const std::string& link) {
  // ASSERT_EQ returns from this function on failure, so a failed chmod plants no link.
  ASSERT_EQ(chmod(secret.c_str(), 0600), 0);
  ASSERT_EQ(symlink(secret.c_str(), link.c_str()), 0);
  // lchown changes the link itself rather than the secret it points to.
  ASSERT_EQ(lchown(link.c_str(), kNobody, kNobody), 0);
}

RaceTally race_exchange(const std::string& exchange_loop, const std::string& folder,
                        const std::string& name, const std::string& link, const std::string& copy,
                        const std::string& secret_copy, int runs,
                        const std::function<void()>& run) {
  RaceTally tally;
  // The loop shares the test's own standard input, output and error, so its perror messages reach
  // the test log.
  const pid_t loop = start_child({exchange_loop, folder, name, link}, folder, 0, 1, 2);
  EXPECT_GT(loop, 0);
  if (loop <= 0) return tally;
  for (int i = 0; i < runs; ++i) {
    run();
    // A run that left no copy adds to neither count.
    if (!exists(copy)) continue;
    ++tally.copied;
    if (read_file(copy) == secret_copy) ++tally.published;
    // The copy is removed so that the next run's copy is not mistaken for this one's.
    unlink(copy.c_str());
  }
  // The loop never ends on its own; SIGTERM stops it, and wait_for_child reaps it, killing it
  // after 10 s if it lingers.
  kill(loop, SIGTERM);
  wait_for_child(loop, 10);
  return tally;
}

}  // namespace ombrelta::testing
