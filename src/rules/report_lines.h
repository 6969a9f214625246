#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "progress/output_line.h"
#include "rules/report.h"

namespace ombrelta::copymaker {

using progress::OutputLine;

// What the companions print of the report of the picture `picture`, each
// path after the folder's `shown` prefix and made safe for a terminal: why
// it was passed over, the copies a dry run would make (standard output),
// notes, and failures. `quiet` keeps the failures and the dry-run lines only.
// A failure of a copy folder is a line said once (see OutputLine).
std::vector<OutputLine> report_lines(std::string_view shown, std::string_view picture,
                                     const PictureReport& report, bool dry_run, bool quiet);

// What the companions say when another run holds the copy folders of the
// picture folder `folder` (shown safe for a terminal): this run waits.
std::string waiting_line(const std::string& folder);

}  // namespace ombrelta::copymaker
