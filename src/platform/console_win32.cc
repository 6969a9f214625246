// Console output and input, and the clock.
#include <windows.h>

#include <cstring>
#include <string>

#include "platform/error_map_win32.h"
#include "platform/win32_platform_win32.h"
#include "platform/write_all_win32.h"

namespace ombrelta {

namespace {

// Writes `text` and CR LF to `out`, without taking new memory for a line of
// ordinary length (the report of running out of it).
void write_line(HANDLE out, std::string_view text, std::string_view subject) {
  char buffer[1024];
  std::string long_line;
  std::string_view line;
  if (text.size() + 2 <= sizeof buffer) {
    std::memcpy(buffer, text.data(), text.size());
    std::memcpy(buffer + text.size(), "\r\n", 2);
    line = std::string_view(buffer, text.size() + 2);
  } else {
    long_line = std::string(text) + "\r\n";
    line = long_line;
  }
  write_all(out, line, Doing::kWritingConsole, subject);
}

}  // namespace

void Win32Platform::console_line(std::string_view text) {
  write_line(GetStdHandle(STD_OUTPUT_HANDLE), text, "standard output");
}

void Win32Platform::error_line(std::string_view text) {
  write_line(GetStdHandle(STD_ERROR_HANDLE), text, "standard error");
}

// Standard input stays open for the whole run; there is nothing to reopen.
void Win32Platform::open_console_input() {}

void Win32Platform::wait_for_enter() {
  const HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
  char c = 0;
  DWORD got = 0;
  while (ReadFile(in, &c, 1, &got, nullptr) && got == 1 && c != '\n') {
  }
}

LocalTime Win32Platform::now() {
  SYSTEMTIME st{};
  GetLocalTime(&st);
  return LocalTime{st.wYear, st.wMonth, st.wDay, st.wHour, st.wMinute};
}

}  // namespace ombrelta
