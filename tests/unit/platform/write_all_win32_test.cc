// The one Windows write loop, with write steps that stand in for a device.
#include "platform/write_all_win32.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "platform/file_error.h"

namespace ombrelta {
namespace {

// The steps take a std::string as their handle and append what they take.
std::string& sink(HANDLE out) { return *static_cast<std::string*>(out); }

BOOL WINAPI takes_everything(HANDLE out, LPCVOID data, DWORD n, LPDWORD done, LPOVERLAPPED) {
  sink(out).append(static_cast<const char*>(data), n);
  *done = n;
  return TRUE;
}

BOOL WINAPI takes_three_bytes(HANDLE out, LPCVOID data, DWORD n, LPDWORD done, LPOVERLAPPED) {
  *done = n < 3 ? n : 3;
  sink(out).append(static_cast<const char*>(data), *done);
  return TRUE;
}

// Succeeds and takes nothing, every time.
BOOL WINAPI takes_nothing(HANDLE, LPCVOID, DWORD, LPDWORD done, LPOVERLAPPED) {
  *done = 0;
  return TRUE;
}

// Takes a little, then finds the reading end of its pipe gone.
BOOL WINAPI pipe_closes(HANDLE out, LPCVOID data, DWORD n, LPDWORD done, LPOVERLAPPED) {
  if (sink(out).empty()) return takes_three_bytes(out, data, n, done, nullptr);
  *done = 0;
  SetLastError(ERROR_NO_DATA);
  return FALSE;
}

TEST(WriteAllWin32, GoesOnAfterPartialWritesAndStopsOnFailuresAndEmptyWrites) {
  struct Case {
    const char* name;
    WriteStep step;
    Doing doing;
    int error;  // 0 when every byte arrives
    const char* arrived;
  };
  const std::string bytes = "<p>Beaches</p>";
  for (const Case& c : {
           Case{"whole", takes_everything, Doing::kOther, 0, "<p>Beaches</p>"},
           Case{"three at a time", takes_three_bytes, Doing::kOther, 0, "<p>Beaches</p>"},
           Case{"nothing taken", takes_nothing, Doing::kOther, error::kWriteFault, ""},
           Case{"console pipe closed", pipe_closes, Doing::kWritingConsole, error::kBrokenPipe,
                "<p>"},
           Case{"file pipe closed", pipe_closes, Doing::kOther, ERROR_NO_DATA, "<p>"},
       }) {
    std::string arrived;
    int number = 0;
    std::string subject;
    try {
      write_all(&arrived, bytes, c.doing, "page.html", c.step);
    } catch (const FileError& e) {
      number = e.number;
      subject = e.subject;
    }
    EXPECT_EQ(number, c.error) << c.name;
    EXPECT_EQ(subject, c.error == 0 ? "" : "page.html") << c.name;
    EXPECT_EQ(arrived, c.arrived) << c.name;
  }
}

TEST(WriteAllWin32, NothingToWriteMakesNoCall) {
  EXPECT_NO_THROW(write_all(nullptr, "", Doing::kOther, "page.html", takes_nothing));
}

}  // namespace
}  // namespace ombrelta
