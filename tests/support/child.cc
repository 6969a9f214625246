/*
 * Runs programs as child processes for tests and collects how they ended. start_child forks and
 * execs a program with the given descriptors as its standard streams. wait_for_child polls the
 * child against a deadline and kills it when it is late. wait_and_read adds a test failure for a
 * killed child and reads the output files the caller pointed the child's descriptors at. summary
 * trims the varying time off a companion program's last line.
 */
#include "support/child.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>
#include <thread>

namespace ombrelta::testing {

pid_t start_child(const std::vector<std::string>& words, const std::string& folder, int in, int out,
                  int err) {
  // execv takes non-const char pointers, so the words are copied and pointers into the copy are
  // used; the copy must stay alive until execv.
  std::vector<std::string> argv_text = words;
  std::vector<char*> argv;
  for (std::string& word : argv_text) argv.push_back(word.data());
  argv.push_back(nullptr);
  // argv is built before fork, so the child only changes folder, moves descriptors and execs.
  const pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    // A negative `in` stands for an input the caller failed to open; it is reported through the
    // same exit status 250 as a failed chdir.
    if (in < 0 || chdir(folder.c_str()) != 0) _exit(250);
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    execv(argv[0], argv.data());
    // execv returns only when it failed to start the program.
    _exit(251);
  }
  return pid;
}

std::optional<int> wait_for_child(pid_t pid, int seconds) {
  int wstatus = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  // WNOHANG returns 0 while the child still runs, so this polls every 2 ms; after SIGKILL the
  // blocking waitpid reaps the child so it does not stay a zombie.
  while (waitpid(pid, &wstatus, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      kill(pid, SIGKILL);
      waitpid(pid, &wstatus, 0);
      return std::nullopt;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return wstatus;
}

ChildRun wait_and_read(pid_t pid, int seconds, const TempDir* io) {
  ChildRun run;
  const auto wstatus = wait_for_child(pid, seconds);
  if (!wstatus) {
    ADD_FAILURE() << "the run took longer than " << seconds << " s";
    return run;
  }
  if (io != nullptr) {
    run.out = read_file(*io / "out");
    run.err = read_file(*io / "err");
  }
  // status stays -1 for a child ended by a signal, because WIFEXITED is false then.
  if (WIFSIGNALED(*wstatus)) run.signal = WTERMSIG(*wstatus);
  if (WIFEXITED(*wstatus)) run.status = WEXITSTATUS(*wstatus);
  return run;
}

std::string summary(const ChildRun& run) {
  // rfind takes the last " (", so parentheses earlier in the line survive: "3 pictures (0.41 s)\n"
  // gives "3 pictures".
  const std::size_t time = run.out.rfind(" (");
  EXPECT_NE(time, std::string::npos) << run.out;
  EXPECT_TRUE(run.out.ends_with(" s)\n")) << run.out;
  return time == std::string::npos ? run.out : run.out.substr(0, time);
}

}  // namespace ombrelta::testing
