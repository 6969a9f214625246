#include "platform/stop_signals_win32.h"

#include <windows.h>

namespace ombrelta::stop_signals {

namespace {

BOOL WINAPI delete_unfinished(DWORD event) {
  if (event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT || event == CTRL_CLOSE_EVENT) {
    // The files are open with FILE_SHARE_DELETE: they go when the ending
    // process closes them.
    for (Slot& slot : unfinished_slots) {
      if (slot.used.load()) DeleteFileA(slot.name);
    }
  }
  return FALSE;  // on to the system's handler, which ends the process
}

}  // namespace

void install() { SetConsoleCtrlHandler(delete_unfinished, TRUE); }

}  // namespace ombrelta::stop_signals
