#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace ombrelta::site {

// What one index run said on its console, as shown in its gallery's block.
struct RunOutput {
  // Its lines beyond the banner, each without its bell and safe for a
  // terminal; empty lines left out.
  std::vector<std::string> lines;
  // The case warnings its summary line counts (files and folders), 0 when
  // it printed none.
  std::size_t case_warnings = 0;
};

RunOutput read_run_output(std::string_view console);

}  // namespace ombrelta::site
