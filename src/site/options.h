#pragma once

#include <string>

#include "companion/command_line.h"
#include "rules/settings.h"

namespace ombrelta::site {

struct Options {
  copymaker::CopySettings settings;  // the copies, the dry run and the jobs
  bool copies = true;                // false with --no-copies
  std::string root;                  // empty: the current folder
  std::string ombrelta;              // the index program; empty: the one beside this program
  bool quiet = false;
};

using ParsedOptions = companion::ParsedOptions<Options>;

ParsedOptions parse_options(int argc, const char* const* argv);

}  // namespace ombrelta::site
