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
  // --watch: after the whole pass, keep the tree up to date as it changes.
  bool watch = false;
  double settle = 2;     // seconds a gallery has had no change before its update
  double interval = 60;  // seconds between looks at the folders no watch sees
};

using ParsedOptions = companion::ParsedOptions<Options>;

ParsedOptions parse_options(int argc, const char* const* argv);

}  // namespace ombrelta::site
