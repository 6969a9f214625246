#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

#include "support/child.h"
#include "support/files.h"

namespace ombrelta::copies::e2e {

using ombrelta::testing::TempDir;

// The exit status the sanitizer build gives on a report; no run of the
// programs ends with it.
inline constexpr int kSanitizerExit = 86;

using RunResult = ombrelta::testing::ChildRun;
using ombrelta::testing::summary;

// Runs `program` (default: ombrelta-copies) in `folder` with `args` and
// standard input from /dev/null. A run longer than `seconds` is killed.
RunResult run_copies(const std::string& folder, const std::vector<std::string>& args = {},
                     int seconds = 60);
RunResult run_program(const std::string& program, const std::string& folder,
                      const std::vector<std::string>& args, int seconds = 60);

// Starts ombrelta-copies in `folder` with its output thrown away; the caller
// signals it and waits with wait_for().
pid_t start_copies(const std::string& folder, const std::vector<std::string>& args);
RunResult wait_for(pid_t pid, int seconds = 60);

// The committed fixture `name`, copied to `path`.
void copy_fixture(const std::string& name, const std::string& path);

// The names in `folder`, sorted.
std::vector<std::string> names_in(const std::string& folder);

}  // namespace ombrelta::copies::e2e
