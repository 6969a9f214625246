/*
 * Writes bytes or a line to a descriptor; any failure is fatal.
 */
#include "platform/write_all_posix.h"

#include <cstring>
#include <string>

#include "platform/errno_map_posix.h"
#include "platform/file_error.h"

namespace ombrelta {

void write_all(int fd, std::string_view bytes, std::string_view subject) {
  const int error = write_all_or_error(fd, bytes);
  // A write that moved nothing carries no errno, so it reports a write fault.
  if (error == kWroteNothing) fail(error::kWriteFault, subject);
  if (error != 0) fail(windows_error(error, Doing::kWriting), subject);
}

void write_line(int fd, std::string_view text, std::string_view subject) {
  char line[1024];
  // Text under 1024 bytes fits the stack buffer together with its line feed.
  if (text.size() < sizeof line) {
    std::memcpy(line, text.data(), text.size());
    line[text.size()] = '\n';
    write_all(fd, std::string_view(line, text.size() + 1), subject);
    return;
  }
  std::string long_line(text);
  long_line += '\n';
  write_all(fd, long_line, subject);
}

}  // namespace ombrelta
