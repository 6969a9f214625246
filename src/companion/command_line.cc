/*
 * Holds the command-line pieces both programs share, built on CLI11. A parse turns help, version
 * and usage errors into an exit status and captured text. The file also sets the help's layout,
 * adds the common run options and makes a range check that adds nothing to the help.
 */
#include "companion/command_line.h"

#include <sstream>

#include "companion/processors.h"

namespace ombrelta::companion {

namespace {

constexpr int kUsageError = 2;

}  // namespace

std::optional<EarlyExit> parse_command_line(CLI::App& app, int argc, const char* const* argv) {
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& error) {
    std::ostringstream out, err;
    // app.exit writes the help, version or error text into the two streams rather than the
    // terminal; any nonzero status it returns becomes 2.
    const int status = app.exit(error, out, err);
    return EarlyExit{status == 0 ? 0 : kUsageError, out.str(), err.str()};
  }
  return std::nullopt;
}

EarlyExit usage_error(const std::string& error) {
  return EarlyExit{kUsageError, "", error + "\nRun with --help for more information.\n"};
}

void describe_program(CLI::App& app, const std::string& footer, const std::string& version) {
  app.footer(footer);
  app.get_formatter()->column_width(24);
  app.set_version_flag("--version", version);
}

void add_run_options(CLI::App& app, bool& dry_run, int& jobs, bool& quiet,
                     const std::string& dry_run_text, const std::string& jobs_text) {
  // Set before add_option, so that the help shows the processor count and a command line without
  // -j keeps it.
  jobs = processor_count();
  app.add_flag("--dry-run", dry_run, dry_run_text);
  app.add_option("-j,--jobs", jobs, jobs_text + std::to_string(jobs) + ")")
      ->type_name("N")
      ->check(quiet_range(1, 1024));
  app.add_flag("-q,--quiet", quiet, "No progress line, notes or summary: failures only");
}

CLI::Validator quiet_range(int lowest, int highest) {
  CLI::Validator range = CLI::Range(lowest, highest);
  // An empty description keeps the range out of the help text.
  range.description("");
  return range;
}

}  // namespace ombrelta::companion
