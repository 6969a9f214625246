#include "companion/command_line.h"

#include <sstream>

namespace ombrelta::companion {

namespace {

constexpr int kUsageError = 2;

}  // namespace

std::optional<EarlyExit> parse_command_line(CLI::App& app, int argc, const char* const* argv) {
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& error) {
    std::ostringstream out, err;
    const int status = app.exit(error, out, err);
    return EarlyExit{status == 0 ? 0 : kUsageError, out.str(), err.str()};
  }
  return std::nullopt;
}

EarlyExit usage_error(const std::string& error) {
  return EarlyExit{kUsageError, "", error + "\nRun with --help for more information.\n"};
}

CLI::Validator quiet_range(int lowest, int highest) {
  CLI::Validator range = CLI::Range(lowest, highest);
  range.description("");
  return range;
}

}  // namespace ombrelta::companion
