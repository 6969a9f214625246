#pragma once

#include <sys/types.h>

#include <map>
#include <string>
#include <vector>

#include "support/child.h"
#include "support/files.h"

namespace ombrelta::site::e2e {

using ombrelta::testing::TempDir;

using RunResult = ombrelta::testing::ChildRun;
using ombrelta::testing::summary;

// Runs `program` in `folder` with `args`, standard input from /dev/null for
// the index program; ombrelta-site gets one that never ends nor gives a
// byte, so that a run whose index runs read it never ends. A run longer than
// `seconds` is killed and fails the test.
RunResult run_program(const std::string& program, const std::string& folder,
                      const std::vector<std::string>& args, int seconds = 60);
// ombrelta-site.
RunResult run_site(const std::string& folder, const std::vector<std::string>& args = {});

// Starts ombrelta-site in `folder`, its output to files of `io`; the caller
// signals it and waits with wait_for().
pid_t start_site(const std::string& folder, const std::vector<std::string>& args,
                 const TempDir& io);
RunResult wait_for(pid_t pid, const TempDir& io, int seconds = 60);

// Every file under `root` (folders, links and what is under them left
// out), by its path below `root`, with its bytes.
std::map<std::string, std::string> files_under(const std::string& root);

// A shell script at `path` that runs as the index program: `body`, then the
// real ombrelta.
void write_index_program(const std::string& path, const std::string& body);

}  // namespace ombrelta::site::e2e
