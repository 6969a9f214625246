#pragma once

#include <CLI/CLI.hpp>
#include <optional>
#include <string>
#include <utility>

namespace ombrelta::companion {

// What to print and the exit status when a command line ends the program
// before any work: after --help or --version (0), or on a usage error (2).
struct EarlyExit {
  int exit_status = 0;
  std::string out;  // for standard output
  std::string err;  // for standard error
};

// The options of a command line, or, after --help, --version or a usage
// error, what to print and the exit status.
template <class Options>
struct ParsedOptions : EarlyExit {
  ParsedOptions(EarlyExit early) : EarlyExit(std::move(early)) {}
  ParsedOptions(Options parsed) : options(std::move(parsed)) {}

  std::optional<Options> options;
};

// Parses the command line with `app`; what to print and the exit status
// after --help, --version or a usage error, else nothing.
std::optional<EarlyExit> parse_command_line(CLI::App& app, int argc, const char* const* argv);

// A usage error found after the parse: `error` and where to read more.
EarlyExit usage_error(const std::string& error);

// A range check whose limits the help text does not repeat: the option's
// own text says them.
CLI::Validator quiet_range(int lowest, int highest);

}  // namespace ombrelta::companion
