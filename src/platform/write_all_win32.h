#pragma once

#include <windows.h>

#include <string_view>

#include "platform/error_map_win32.h"

namespace ombrelta {

// One write call, shaped like WriteFile: moves some of `n` bytes to `out`
// and tells how many in `done`; FALSE on failure, with the reason in the
// thread's last error.
using WriteStep = decltype(&WriteFile);

// Writes all of `bytes` to `out`, going on after a partial write; any
// failure, or a write that takes nothing, is a fatal file error naming
// `subject` (`doing` chooses the number a failure reports). The real callers
// write with WriteFile; a test may hand in a step of its own.
void write_all(HANDLE out, std::string_view bytes, Doing doing, std::string_view subject,
               WriteStep step = WriteFile);

}  // namespace ombrelta
