#pragma once

namespace ombrelta {

// What the program was doing when a system call failed, where that decides
// the error number to report: a Linux errno alone does not settle some
// failures (opening, changing folder, reading, writing), and Windows reports
// some failures of a rename or of the console under codes of their own.
enum class Doing {
  kOpening,
  kChangingFolder,
  kReading,
  kWriting,
  kRenaming,
  kWritingConsole,
  kOther
};

}  // namespace ombrelta
