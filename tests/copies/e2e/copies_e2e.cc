/*
 * Helpers for end-to-end tests that start a program as a child process in a given folder, with
 * standard input from /dev/null, and wait for it with a time limit. run_program writes the child's
 * output to files in a temporary folder and reads them back after the wait. start_copies throws
 * the output away, and the caller waits with wait_for. A sanitizer exit status or an end by signal
 * adds a test failure without stopping the test. main starts the image library before the tests
 * and shuts it down after.
 */
#include "e2e/copies_e2e.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <vips/vips8>

namespace ombrelta::copies::e2e {

namespace {

pid_t spawn(const std::string& program, const std::string& folder,
            const std::vector<std::string>& args, int out, int err) {
  std::vector<std::string> words{program};
  words.insert(words.end(), args.begin(), args.end());
  const int in = open("/dev/null", O_RDONLY | O_CLOEXEC);
  const pid_t pid = ombrelta::testing::start_child(words, folder, in, out, err);
  // The parent's copy of /dev/null is closed once the child has been started.
  if (in >= 0) close(in);
  return pid;
}

// As wait_and_read() does; a sanitizer report fails the test.
RunResult wait_for_run(pid_t pid, int seconds, const TempDir* io) {
  const RunResult result = ombrelta::testing::wait_and_read(pid, seconds, io);
  if (result.status == kSanitizerExit) ADD_FAILURE() << "sanitizer report:\n" << result.err;
  return result;
}

}  // namespace

RunResult run_program(const std::string& program, const std::string& folder,
                      const std::vector<std::string>& args, int seconds) {
  TempDir io;
  // The files are opened close-on-exec and truncated. After spawn, the parent closes its copies,
  // so only the child writes to them.
  const int out = open((io / "out").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  const int err = open((io / "err").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  const pid_t pid = spawn(program, folder, args, out, err);
  close(out);
  close(err);
  const RunResult result = wait_for_run(pid, seconds, &io);
  if (result.signal != 0) ADD_FAILURE() << program << " ended by signal " << result.signal;
  return result;
}

RunResult run_copies(const std::string& folder, const std::vector<std::string>& args, int seconds) {
  return run_program(OMBRELTA_COPIES_BINARY, folder, args, seconds);
}

pid_t start_copies(const std::string& folder, const std::vector<std::string>& args) {
  const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
  // Standard output and standard error share one /dev/null descriptor.
  const pid_t pid = spawn(OMBRELTA_COPIES_BINARY, folder, args, null, null);
  close(null);
  return pid;
}

RunResult wait_for(pid_t pid, int seconds) { return wait_for_run(pid, seconds, nullptr); }

void copy_fixture(const std::string& name, const std::string& path) {
  ombrelta::testing::write_file(
      path, ombrelta::testing::read_file(std::string(OMBRELTA_FIXTURES) + "/" + name));
}

std::vector<std::string> names_in(const std::string& folder) {
  std::vector<std::string> names;
  std::error_code error;
  // The error_code overload is used, so a missing folder gives an empty list rather than an
  // exception.
  for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace ombrelta::copies::e2e

int main(int argc, char** argv) {
  // If the image library fails to start, the process exits with 1 before any test runs.
  if (VIPS_INIT(argv[0]) != 0) return 1;
  ::testing::InitGoogleTest(&argc, argv);
  const int status = RUN_ALL_TESTS();
  vips_shutdown();
  return status;
}
