#pragma once

#include <optional>
#include <string>
#include <vector>

#include "copymaker/settings.h"

namespace ombrelta::copies {

struct Options {
  copymaker::CopySettings settings;
  std::vector<std::string> folders;  // empty: the current folder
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

}  // namespace ombrelta::copies
