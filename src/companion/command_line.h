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

// Gives `app` its help's footer, the width both programs' help has, and
// --version, which prints `version`.
void describe_program(CLI::App& app, const std::string& footer, const std::string& version);

// The options of a run that both programs take, after their own:
// --dry-run, -j/--jobs (by default the number of processors) and
// -q/--quiet. `dry_run_text` says what a dry run lists; `jobs_text` what a
// job is, up to the number of processors and a closing parenthesis.
void add_run_options(CLI::App& app, bool& dry_run, int& jobs, bool& quiet,
                     const std::string& dry_run_text, const std::string& jobs_text);

// A range check whose limits the help text does not repeat: the option's
// own text says them.
CLI::Validator quiet_range(int lowest, int highest);

}  // namespace ombrelta::companion
