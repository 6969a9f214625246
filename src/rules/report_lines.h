#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "rules/report.h"

namespace ombrelta::copymaker {

// A line of a program's output, without its line end.
struct OutputLine {
  enum class Stream { kOut, kErr };
  Stream stream;
  std::string text;
  friend bool operator==(const OutputLine&, const OutputLine&) = default;
};

// What the companions print of the report of the picture `picture`, each
// path after the folder's `shown` prefix and made safe for a terminal: why
// it was passed over, the copies a dry run would make (standard output),
// notes, and failures. `quiet` keeps the failures and the dry-run lines only.
std::vector<OutputLine> report_lines(std::string_view shown, std::string_view picture,
                                     const PictureReport& report, bool dry_run, bool quiet);

}  // namespace ombrelta::copymaker
