/*
 * What both companion programs do at startup: signal settings, the executable's folder, and
 * printing what an early-exit command line asks for.
 */
#include "companion/program.h"

#include <signal.h>
#include <unistd.h>

#include <climits>

#include "companion/files.h"
#include "companion/memory.h"

namespace ombrelta::companion {

void start_program() {
  give_back_large_buffers();
  signal(SIGPIPE, SIG_IGN);
  signal(SIGCHLD, SIG_DFL);
}

std::string program_folder() {
  char path[PATH_MAX];
  const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  if (n <= 0) return ".";
  const std::string program(path, static_cast<std::size_t>(n));
  // Cuts at the last slash, so /usr/bin/ombrelta-copies gives /usr/bin.
  return program.substr(0, program.rfind('/'));
}

std::optional<int> early_exit(const EarlyExit& parsed, bool work_goes_on) {
  // Nobody to tell when these cannot be written.
  write_all(STDOUT_FILENO, parsed.out);
  write_all(STDERR_FILENO, parsed.err);
  // Both outputs are written either way; only the returned status depends on whether the work goes
  // on.
  if (work_goes_on) return std::nullopt;
  return parsed.exit_status;
}

}  // namespace ombrelta::companion
