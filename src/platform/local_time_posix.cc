/*
 * Converts a system time to local calendar fields in a FileTime and refuses years outside 0 to
 * 65535. local_file_time turns a refusal into a default FileTime.
 */
#include "platform/local_time_posix.h"

#include <cstdint>
#include <limits>

namespace ombrelta {

std::optional<FileTime> local_time_of(std::time_t t) {
  std::tm tm{};
  if (localtime_r(&t, &tm) == nullptr) return std::nullopt;
  const long long year = tm.tm_year + 1900LL;
  if (year < 0 || year > std::numeric_limits<std::uint16_t>::max()) return std::nullopt;
  // Clearing bit 0 of tm_sec rounds down to an even second: 37 becomes 36.
  return FileTime{
      static_cast<std::uint16_t>(year),       static_cast<std::uint16_t>(tm.tm_mon + 1),
      static_cast<std::uint16_t>(tm.tm_mday), static_cast<std::uint16_t>(tm.tm_hour),
      static_cast<std::uint16_t>(tm.tm_min),  static_cast<std::uint16_t>(tm.tm_sec & ~1)};
}

FileTime local_file_time(std::time_t t) { return local_time_of(t).value_or(FileTime{}); }

}  // namespace ombrelta
