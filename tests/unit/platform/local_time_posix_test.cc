/*
 * Checks local_time_of and local_file_time under UTC. Years 0 to 65535 convert, with seconds
 * rounded down to even; one second outside that range gives nothing, or an empty FileTime.
 */
#include "platform/local_time_posix.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>

namespace ombrelta {
namespace {

TEST(LocalTimePosix, TrueYearsAsTheyAreNothingWhereTheFieldsCannotHoldThem) {
  setenv("TZ", "UTC", 1);
  tzset();
  struct Case {
    std::time_t t;
    std::optional<FileTime> local;
  };
  for (const Case& c : {
           // 1709622547 is 07:09:07, and the odd 7 seconds read as 6.
           Case{1709622547, FileTime{2024, 3, 5, 7, 9, 6}},
           Case{-62167219200, FileTime{0, 1, 1, 0, 0, 0}},
           Case{2005949145599, FileTime{65535, 12, 31, 23, 59, 58}},
           Case{-62167219201, std::nullopt},          // the year -1
           Case{2005949145600, std::nullopt},         // the year 65536
           Case{std::time_t{1} << 62, std::nullopt},  // beyond any struct tm
       }) {
    EXPECT_EQ(local_time_of(c.t), c.local) << c.t;
    EXPECT_EQ(local_file_time(c.t), c.local.value_or(FileTime{})) << c.t;
  }
  // Removes the TZ set above so that later tests see the default zone.
  unsetenv("TZ");
  tzset();
}

}  // namespace
}  // namespace ombrelta
