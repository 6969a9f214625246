// Tests of the worker pool with real worker processes of the test worker:
// orders and descriptors, every way a worker ends, its confinement, the
// stop, and failed starts.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <future>
#include <set>
#include <thread>

#include "sandbox/pool.h"
#include "support/files.h"

namespace ombrelta::sandbox {
namespace {

using Status = OrderResult::Status;
using ombrelta::testing::TempDir;

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
// Set under AddressSanitizer or ThreadSanitizer; the loop of ending cases then leaves out the 4 GB
// allocation.
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif

const WorkerCommand kWorker{OMBRELTA_TEST_WORKER};
// The field order, as the cases below show, is memory in bytes, then seconds of processor time;
// this leaves memory unset and allows 30 s.
const WorkLimits kStartLimits{std::nullopt, 30};

// An order with no descriptors passed.
Order order(std::string body, WorkLimits limits = {}) { return Order{std::move(body), {}, limits}; }

// Reads what a worker writes into a pipe to say it got its order.
std::string read_pipe(int fd) {
  // One read is enough: the sleep order writes "asleep", 6 bytes, before it blocks, and an error
  // or closed pipe gives an empty string that fails the comparison.
  char buffer[64];
  const ssize_t got = read(fd, buffer, sizeof buffer);
  return got > 0 ? std::string(buffer, static_cast<std::size_t>(got)) : "";
}

// True once the process `pid` has ended and waits to be reaped.
bool ended(const std::string& pid) {
  // The state, Z for a zombie, follows the last ')' because the command name in parentheses may
  // itself hold ')' or blanks.
  const std::string stat = testing::read_file("/proc/" + pid + "/stat");
  const std::size_t close = stat.rfind(')');
  return close != std::string::npos && stat.compare(close, 4, ") Z ") == 0;
}

// The first order starts a worker and the second reuses it, so started() is 1 though the pool may
// hold 2; a pid unlike the test's own shows the order ran in another process.
TEST(WorkerPool, StartsNoWorkerBeforeTheFirstOrderThenKeepsIt) {
  WorkerPool pool(kWorker, 2, kStartLimits, {});
  EXPECT_EQ(pool.started(), 0u);
  const OrderResult first = pool.run(order("pid"));
  const OrderResult second = pool.run(order("echo hello"));
  ASSERT_EQ(first.status, Status::kDone) << first.reason;
  EXPECT_EQ(second.status, Status::kDone);
  EXPECT_EQ(second.reply, "hello");
  EXPECT_EQ(pool.started(), 1u);
  EXPECT_NE(first.reply, std::to_string(getpid()));
}

TEST(WorkerPool, WorksOnTheDescriptorsItIsGiven) {
  TempDir dir;
  testing::write_file(dir / "in", "a picture");
  const companion::UniqueFd in(open((dir / "in").c_str(), O_RDONLY | O_CLOEXEC));
  const companion::UniqueFd out(open((dir / "out").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600));
  WorkerPool pool(kWorker, 1, kStartLimits, {});
  const OrderResult result = pool.run(Order{"upper", {in.get(), out.get()}, {}});
  ASSERT_EQ(result.status, Status::kDone) << result.reason;
  // The worker pread()s the first descriptor and writes the upper-cased bytes into the second; the
  // reply is the byte count, 9 for "a picture".
  EXPECT_EQ(result.reply, "9");
  EXPECT_EQ(testing::read_file(dir / "out"), "A PICTURE");
}

TEST(WorkerPool, AWorkerThatEndsFailsItsOrderAndANewOneTakesItsPlace) {
  const struct {
    const char* order;
    WorkLimits limits;
    const char* reason;
    bool ends;
  } cases[] = {
      {"abort", {}, "the decoder ended on signal 6 (SIGABRT)", true},
      {"exit 3", {}, "the decoder ended with status 3", true},
      {"say-and-abort image library: broken",
       {},
       "the decoder ended on signal 6 (SIGABRT): image library: broken",
       true},
      {"spin", {std::nullopt, 1}, "over 1 s of processor time", true},
      {"bad_alloc", {64'000'000, std::nullopt}, "over the 64 MB this picture may use", false},
      {"nonsense", {}, "the decoder answered out of turn and was ended", true},
      {"allocate 4000000000",
       {64'000'000, std::nullopt},
       "over the 64 MB this picture may use",
       true},
  };
  // ends tells whether the failure costs the worker. bad_alloc is the one case the worker
  // survives: it is answered as a memory failure, and the same worker takes the echo.
  WorkerPool pool(kWorker, 1, kStartLimits, {});
  std::size_t started = 0;
  for (const auto& c : cases) {
    // The skipped case adds nothing to started, which counts only the cases that ran.
    if (kSanitized && std::string(c.order).starts_with("allocate")) continue;
    SCOPED_TRACE(c.order);
    const OrderResult failed = pool.run(order(c.order, c.limits));
    EXPECT_EQ(failed.status, Status::kFailed);
    EXPECT_EQ(failed.reason, c.reason);
    const OrderResult next = pool.run(order("echo on"));
    EXPECT_EQ(next.status, Status::kDone) << next.reason;
    EXPECT_EQ(next.reply, "on");
    started += c.ends ? 1 : 0;
    // The + 1 is the worker that served the very first order.
    EXPECT_EQ(pool.started(), started + 1);
  }
}

TEST(WorkerPool, AWorkerThatStallsIsKilledOneThatWorksIsNot) {
  // Stalled after 1 s without processor time; the spin keeps using it
  // until its own limit.
  const struct {
    const char* order;
    WorkLimits limits;
    const char* reason;
  } cases[] = {
      {"sleep", {}, "the decoder stalled: no progress in 1 s"},
      {"sleep", {std::nullopt, 10}, "the decoder stalled: no progress in 1 s"},
      {"spin", {std::nullopt, 1}, "over 1 s of processor time"},
  };
  // The fifth argument makes 1 s without progress a stall, so a sleep stalls even under a 10 s
  // processor limit it never nears.
  WorkerPool pool(kWorker, 1, kStartLimits, {}, std::chrono::seconds(1));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.order);
    const OrderResult failed = pool.run(order(c.order, c.limits));
    EXPECT_EQ(failed.status, Status::kFailed);
    EXPECT_EQ(failed.reason, c.reason);
    EXPECT_EQ(pool.run(order("echo on")).reply, "on");
  }
  // Three killed workers and a new one for each echo after them: starts 1 to 4.
  EXPECT_EQ(pool.started(), 4u);
}

TEST(WorkerPool, AnOrderWithinItsLimitsIsDone) {
  WorkerPool pool(kWorker, 1, kStartLimits, {});
  // A 100 MB allocation, fully written by memset, stays under a 400 MB and 10 s limit, so the
  // worker answers.
  const OrderResult result = pool.run(order("allocate 100000000", {400'000'000, 10}));
  EXPECT_EQ(result.status, Status::kDone) << result.reason;
  EXPECT_EQ(result.reply, "allocated");
}

TEST(WorkerPool, AWorkerKilledFromOutsideMidOrderFailsOnlyThatOrder) {
  WorkerPool pool(kWorker, 1, kStartLimits, {});
  const OrderResult pid = pool.run(order("pid"));
  ASSERT_EQ(pid.status, Status::kDone);
  // The pipe tells the test the worker has its order and is blocked, so the kill lands mid-order
  // and not before the order arrived.
  int told[2];
  ASSERT_EQ(pipe2(told, O_CLOEXEC), 0);
  const companion::UniqueFd told_read(told[0]), told_write(told[1]);
  auto sleeping = std::async(std::launch::async, [&] {
    return pool.run(Order{"sleep", {told_write.get()}, {}});
  });
  ASSERT_EQ(read_pipe(told_read.get()), "asleep");
  // With one worker in the pool, the pid from the first order is the worker now asleep.
  kill(std::stoi(pid.reply), SIGKILL);
  const OrderResult killed = sleeping.get();
  EXPECT_EQ(killed.status, Status::kFailed);
  EXPECT_EQ(killed.reason, "the decoder ended on signal 9 (SIGKILL)");
  // A new worker takes the next order.
  EXPECT_EQ(pool.run(order("echo after")).reply, "after");
}

TEST(WorkerPool, AWorkerThatEndedIdleFailsNoOrder) {
  WorkerPool pool(kWorker, 1, kStartLimits, {});
  const OrderResult pid = pool.run(order("pid"));
  ASSERT_EQ(pid.status, Status::kDone);
  kill(std::stoi(pid.reply), SIGKILL);
  while (!ended(pid.reply)) std::this_thread::yield();
  const OrderResult next = pool.run(order("echo still"));
  EXPECT_EQ(next.status, Status::kDone) << next.reason;
  EXPECT_EQ(next.reply, "still");
}

TEST(WorkerPool, TheStopKillsBusyWorkersAndStopsLaterOrders) {
  std::stop_source stop;
  WorkerPool pool(kWorker, 2, kStartLimits, stop.get_token());
  int told[2];
  ASSERT_EQ(pipe2(told, O_CLOEXEC), 0);
  const companion::UniqueFd told_read(told[0]), told_write(told[1]);
  auto sleeping = std::async(std::launch::async, [&] {
    return pool.run(Order{"sleep", {told_write.get()}, {}});
  });
  ASSERT_EQ(read_pipe(told_read.get()), "asleep");
  // The sleeping order ends as kStopped, not kFailed, and an order after the stop gets the same
  // status.
  stop.request_stop();
  EXPECT_EQ(sleeping.get().status, Status::kStopped);
  EXPECT_EQ(pool.run(order("echo late")).status, Status::kStopped);
}

// Eight threads share a pool of two; at most two distinct pids and two starts show the pool never
// runs more workers than its size.
TEST(WorkerPool, AtMostItsSizeOfWorkersServeOrdersFromManyThreads) {
  WorkerPool pool(kWorker, 2, kStartLimits, {});
  std::vector<std::future<OrderResult>> results;
  for (int i = 0; i < 8; ++i) {
    results.push_back(std::async(std::launch::async, [&] { return pool.run(order("pid")); }));
  }
  std::set<std::string> pids;
  for (auto& result : results) {
    const OrderResult done = result.get();
    EXPECT_EQ(done.status, Status::kDone);
    pids.insert(done.reply);
  }
  EXPECT_LE(pids.size(), 2u);
  EXPECT_LE(pool.started(), 2u);
}

TEST(WorkerPool, AWorkerThatWritesMuchOnStandardErrorDoesNotStall) {
  WorkerPool pool(kWorker, 1, kStartLimits, {});
  // 2048 lines of 1023 bytes plus a line feed, 2 MiB on standard error: the order is done only if
  // this output is drained while the worker runs.
  const OrderResult result = pool.run(order("say 2048"));
  EXPECT_EQ(result.status, Status::kDone) << result.reason;
}

TEST(WorkerConfinement, RefusesFilesProcessesAndTheNetworkAllowsThreads) {
  // A descriptor the parent leaves inheritable is not the worker's.
  const companion::UniqueFd inheritable(open("/dev/null", O_RDONLY));
  ASSERT_TRUE(inheritable);
  WorkerPool pool(kWorker, 1, kStartLimits, {});
  // Even a file that every user may read is refused, so the refusal comes from the confinement,
  // not from file permissions.
  const OrderResult opened = pool.probe_open("/etc/passwd");
  ASSERT_EQ(opened.status, Status::kDone) << opened.reason;
  EXPECT_EQ(opened.reply, "Operation not permitted");
  // fork, exec, sockets, signals to the parent and raising the CPU limit each report
  // strerror(errno) as refused. A thread must still be allowed. The only descriptors open are 0 to
  // 3, so the inheritable /dev/null above is not among them.
  const struct {
    const char* order;
    const char* reply;
  } cases[] = {
      {"try socket", "refused: Operation not permitted"},
      {"try exec", "refused: Operation not permitted"},
      {"try fork", "refused: Operation not permitted"},
      {"try signal-parent", "refused: Operation not permitted"},
      {"try raise-limit", "refused: Operation not permitted"},
      {"try thread", "done"},
      {"descriptors", "0 1 2 3"},
  };
  for (const auto& c : cases) {
    const OrderResult result = pool.run(order(c.order));
    EXPECT_EQ(result.status, Status::kDone) << c.order << ": " << result.reason;
    EXPECT_EQ(result.reply, c.reply) << c.order;
  }
  // Every order, refused calls included, is answered by the one worker; none ends it.
  EXPECT_EQ(pool.started(), 1u);
}

// A worker that runs but says its library failed is kept and its message repeated, so two orders
// cost one start; a program that cannot be executed is tried again for each order, two starts.
TEST(WorkerPool, AWorkerThatCannotStartSaysWhyForEveryOrder) {
  const struct {
    WorkerCommand command;
    const char* reason;
    std::size_t started;
  } cases[] = {
      // what the worker says is said again without a new start
      {{OMBRELTA_TEST_WORKER, "--fail-start"}, "no library here", 1},
      // a program that cannot run is tried again for the next order
      {{"/nonexistent/worker"},
       "cannot start the decoder /nonexistent/worker: No such file or directory",
       2},
  };
  for (const auto& c : cases) {
    // Size 2 would allow a second worker, yet the --fail-start case still starts only one.
    WorkerPool pool(c.command, 2, kStartLimits, {});
    for (int i = 0; i < 2; ++i) {
      const OrderResult result = pool.run(order("echo x"));
      EXPECT_EQ(result.status, Status::kFailed);
      EXPECT_EQ(result.reason, c.reason);
    }
    EXPECT_EQ(pool.started(), c.started);
  }
}

}  // namespace
}  // namespace ombrelta::sandbox
