// Children started by run_child: what they get, and how they end.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include "companion/files.h"
#include "videos/child_process.h"

namespace ombrelta::videos {
namespace {

struct Ran {
  ChildEnd end;
  std::string out;
};

Ran run_shell(const std::string& script, const std::vector<int>& descriptors = {},
              ChildLimits limits = {}, std::stop_token stop = {}) {
  Ran ran;
  ChildCommand command{"/bin/sh", {"-c", script}, descriptors, limits};
  ran.end = run_child(
      command,
      [&](std::string_view piece) {
        ran.out += piece;
        return true;
      },
      stop);
  return ran;
}

TEST(ChildProcess, Endings) {
  const Ran exited = run_shell("echo out; echo err >&2; exit 3");
  EXPECT_EQ(exited.end.kind, ChildEnd::Kind::kExited);
  EXPECT_EQ(exited.end.status, 3);
  EXPECT_EQ(exited.out, "out\n");
  EXPECT_EQ(exited.end.errors, "err\n");

  const Ran signalled = run_shell("kill -SEGV $$");
  EXPECT_EQ(signalled.end.kind, ChildEnd::Kind::kSignalled);
  EXPECT_EQ(signalled.end.signal, SIGSEGV);

  ChildCommand missing{"/nonexistent/program", {}, {}, {}};
  const ChildEnd not_started = run_child(missing, [](std::string_view) { return true; }, {});
  EXPECT_EQ(not_started.kind, ChildEnd::Kind::kNotStarted);
  EXPECT_EQ(not_started.start_error, "No such file or directory");

  // Only the last of a flood of errors is kept.
  const Ran flood = run_shell("i=0; while [ $i -lt 3000 ]; do echo line $i >&2; i=$((i+1)); done");
  EXPECT_LE(flood.end.errors.size(), 8192u);
  EXPECT_TRUE(flood.end.errors.ends_with("line 2999\n"));
}

// Its descriptors: /dev/null, the two pipes, those handed over and no
// other, whatever this process has open without close-on-exec.
TEST(ChildProcess, OnlyItsOwnDescriptors) {
  const int leaked = dup2(STDERR_FILENO, 77);
  ASSERT_EQ(leaked, 77);
  const companion::UniqueFd given(open("/dev/null", O_RDONLY | O_CLOEXEC));
  const Ran ran = run_shell(
      "readlink /proc/self/fd/0; [ -p /proc/self/fd/1 ] && echo pipe; "
      "[ -e /proc/self/fd/3 ] && echo three; [ -e /proc/self/fd/77 ] && echo leaked; "
      "[ -e /proc/self/fd/4 ] && echo four; read line; echo read $?",
      {given.get()});
  close(leaked);
  EXPECT_EQ(ran.out, "/dev/null\npipe\nthree\nread 1\n");
}

// Its limits, signals and privileges, as the kernel reports them.
TEST(ChildProcess, LimitsAndSignals) {
  sigset_t blocked, old;
  sigemptyset(&blocked);
  sigaddset(&blocked, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &blocked, &old);
  const Ran ran = run_shell(
      "grep -E '^(SigBlk|NoNewPrivs):' /proc/self/status;"
      "grep -E '^Max (cpu time|address space|core file size)' /proc/self/limits | tr -s ' ';"
      "[ \"$(ps -o pgid= -p $$ 2>/dev/null || cut -d' ' -f5 /proc/$$/stat)\" ] && "
      "[ $(cut -d' ' -f5 /proc/$$/stat) = $$ ] && echo own group",
      {}, ChildLimits{std::uint64_t(1) << 31, 100});
  pthread_sigmask(SIG_SETMASK, &old, nullptr);
  EXPECT_EQ(ran.out,
            "SigBlk:\t0000000000000000\n"
            "NoNewPrivs:\t1\n"
            "Max cpu time 100 105 seconds \n"
            "Max core file size 0 0 bytes \n"
            "Max address space 2147483648 2147483648 bytes \n"
            "own group\n");
}

// A child that spins past its processor time is ended by the kernel.
TEST(ChildProcess, ProcessorTimeLimit) {
  const Ran ran = run_shell("while :; do :; done", {}, ChildLimits{0, 1});
  EXPECT_EQ(ran.end.kind, ChildEnd::Kind::kSignalled);
  EXPECT_EQ(ran.end.signal, SIGXCPU);
  EXPECT_GT(ran.end.processor_seconds, 0.5);  // counted in ticks
}

// A reader that wants no more output has the child killed.
TEST(ChildProcess, TooMuchOutput) {
  std::size_t taken = 0;
  ChildCommand command{"/bin/sh", {"-c", "while :; do echo flood; done"}, {}, {}};
  const ChildEnd end = run_child(command,
                                 [&](std::string_view piece) {
                                   taken += piece.size();
                                   return taken < 100000;
                                 },
                                 {});
  EXPECT_EQ(end.kind, ChildEnd::Kind::kSignalled);
  EXPECT_EQ(end.signal, SIGKILL);
}

// The stop kills the child's whole group, what it started in the
// background too (else their hold on its pipes would keep this waiting).
TEST(ChildProcess, Stop) {
  std::stop_source stop;
  std::jthread stopper([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    stop.request_stop();
  });
  const Ran ran = run_shell("sleep 600 & echo started; sleep 600", {}, {}, stop.get_token());
  EXPECT_EQ(ran.end.kind, ChildEnd::Kind::kStopped);
  EXPECT_EQ(ran.out, "started\n");

  const Ran late = run_shell("echo never", {}, {}, stop.get_token());
  EXPECT_EQ(late.end.kind, ChildEnd::Kind::kStopped);
  EXPECT_EQ(late.out, "");
}

}  // namespace
}  // namespace ombrelta::videos
