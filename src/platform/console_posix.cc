// Console output and input, and the clock.
#include <unistd.h>

#include <cerrno>
#include <ctime>

#include "platform/local_time_posix.h"
#include "platform/posix_platform_posix.h"
#include "platform/write_all_posix.h"

namespace ombrelta {

void PosixPlatform::console_line(std::string_view text) {
  write_line(STDOUT_FILENO, text, "standard output");
}

void PosixPlatform::error_line(std::string_view text) {
  write_line(STDERR_FILENO, text, "standard error");
}

// Standard input stays open for the whole run; there is nothing to reopen.
void PosixPlatform::open_console_input() {}

void PosixPlatform::wait_for_enter() {
  char c = 0;
  for (;;) {
    const ssize_t got = read(STDIN_FILENO, &c, 1);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0 || c == '\n') return;
  }
}

// A clock the system cannot convert reads as all zeros.
LocalTime PosixPlatform::now() {
  const auto t = local_time_of(std::time(nullptr));
  if (!t) return LocalTime{};
  return LocalTime{t->year, t->month, t->day, t->hour, t->minute};
}

}  // namespace ombrelta
