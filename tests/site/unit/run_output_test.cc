// What is kept of an index run's console, and the case warnings it counts.
#include "site/run_output.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/banner.h"

namespace ombrelta::site {
namespace {

using Strings = std::vector<std::string>;
using testing::kBanner;

TEST(RunOutput, LinesBeyondTheBannerWithoutBellsOrEmptyLines) {
  struct Case {
    std::string console;
    Strings lines;
    std::size_t warnings;
  };
  const std::vector<Case> cases = {
      {kBanner, {}, 0},
      {"", {}, 0},
      {kBanner + "File index.txt not found\a\n", {"File index.txt not found"}, 0},
      {kBanner + "Sub\a\nA.jpg\a\n1 files and 1 directories upcase\a\n"
                 "2 files and 2 directories plus 2 other documents found\n\n",
       {"Sub", "A.jpg", "1 files and 1 directories upcase",
        "2 files and 2 directories plus 2 other documents found"},
       2},
      {kBanner + "B.jpg\a\nToo many pictures: 3 left out\a\n255 files and 0 directories upcase\a\n"
                 "254 files and 0 directories plus 0 other documents found\n\n",
       {"B.jpg", "Too many pictures: 3 left out", "255 files and 0 directories upcase",
        "254 files and 0 directories plus 0 other documents found"},
       255},
      // A run ended by an error has no summary: its warnings are not counted.
      {kBanner + "A.jpg\a\nRuntime error 5 (access denied: thumbs/m_a.jpg)\n",
       {"A.jpg", "Runtime error 5 (access denied: thumbs/m_a.jpg)"},
       0},
      // A name that reads like a summary line is not one without the count
      // line after it.
      {kBanner + "7 files and 1 directories upcase\a\n", {"7 files and 1 directories upcase"}, 0},
      // No banner (another program): every line is kept, control bytes shown
      // as "?".
      {"oops \x1b[31m\n", {"oops ?[31m"}, 0},
  };
  for (const Case& c : cases) {
    const RunOutput output = read_run_output(c.console);
    EXPECT_EQ(output.lines, c.lines) << c.console;
    EXPECT_EQ(output.case_warnings, c.warnings) << c.console;
  }
}

}  // namespace
}  // namespace ombrelta::site
