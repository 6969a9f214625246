/*
 * The parsed options of ombrelta-copies and the parser that fills them from the command line.
 */
#pragma once

#include <string>
#include <vector>

#include "companion/command_line.h"
#include "rules/settings.h"

namespace ombrelta::copies {

struct Options {
  copymaker::CopySettings settings;
  std::vector<std::string> folders;  // empty: the current folder
  bool quiet = false;
};

using ParsedOptions = companion::ParsedOptions<Options>;

// Returns the options, or the early exit that help, the version or a usage error asks for.
ParsedOptions parse_options(int argc, const char* const* argv);

}  // namespace ombrelta::copies
