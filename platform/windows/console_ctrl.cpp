#include "platform/windows/console_ctrl.hpp"

#include <windows.h>

#include <atomic>

namespace kalendrix {
namespace {

std::atomic<ConsoleCtrlTarget*> g_target{nullptr};

BOOL WINAPI HandleCtrl(DWORD type) {
  ConsoleCtrlTarget* const target = g_target.load();
  if (target == nullptr) return FALSE;
  switch (type) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
      if (target->TakesBreakKeys()) {
        // Ctrl-Break comes only as this signal. Ctrl-C comes as a key
        // where break checking is off, but some consoles (Wine's on a
        // terminal) send it as this signal all the same.
        target->BreakKeyPressed(type == CTRL_BREAK_EVENT);
        return TRUE;
      }
      break;
    default:
      break;
  }
  // The default handling ends the process; the console goes back first.
  target->ProcessEnding();
  return FALSE;
}

}  // namespace

bool InstallConsoleCtrl(ConsoleCtrlTarget* target) {
  g_target.store(target);
  return SetConsoleCtrlHandler(HandleCtrl, TRUE) != 0;
}

void RemoveConsoleCtrl() {
  SetConsoleCtrlHandler(HandleCtrl, FALSE);
  g_target.store(nullptr);
}

}  // namespace kalendrix
