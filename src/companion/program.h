#pragma once

#include <optional>
#include <string>

#include "companion/command_line.h"

namespace ombrelta::companion {

// What both companion programs do first thing: give the large buffers of
// decoded pictures back at once (see memory.h), take a closed output as a
// failed write rather than die of SIGPIPE, and set SIGCHLD back to its
// default: ignored by the caller, it would be ignored here too and the
// programs this one starts reaped before it could see how they ended.
void start_program();

// The folder of the running program's executable; "." when unknown.
std::string program_folder();

// Prints what a command line that ends the program before any work asks
// for (help, the version, a usage error); its exit status, or nothing when
// the work goes on.
std::optional<int> early_exit(const EarlyExit& parsed, bool work_goes_on);

template <class Options>
std::optional<int> early_exit(const ParsedOptions<Options>& parsed) {
  return early_exit(parsed, parsed.options.has_value());
}

}  // namespace ombrelta::companion
