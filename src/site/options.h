#pragma once

#include <optional>
#include <string>

#include "copymaker/settings.h"

namespace ombrelta::site {

struct Options {
  copymaker::CopySettings settings;  // the copies, the dry run and the jobs
  bool copies = true;                // false with --no-copies
  std::string root;                  // empty: the current folder
  std::string ombrelta;              // the index program; empty: the one beside this program
  bool quiet = false;
};

// The options of a command line, or, after --help, --version or a usage
// error, what to print and the exit status (0, or 2 for a usage error).
struct ParsedOptions {
  std::optional<Options> options;
  int exit_status = 0;
  std::string out;  // for standard output
  std::string err;  // for standard error
};

ParsedOptions parse_options(int argc, const char* const* argv);

}  // namespace ombrelta::site
