// The console's signals (Ctrl-C and Ctrl-Break as signals, the window
// closed, the user logging off, the system shutting down), which arrive on
// a thread of their own, passed to the one platform that owns the console.
#pragma once

namespace kalendrix {

class ConsoleCtrlTarget {
 public:
  virtual ~ConsoleCtrlTarget() = default;
  // The program reads the break keys itself (break checking is off, or
  // the wait for room is on): Ctrl-C and Ctrl-Break then end nothing.
  virtual bool TakesBreakKeys() const = 0;
  // Ctrl-Break, or Ctrl-C where the console sends it as a signal rather
  // than as a key, while the program takes the break keys.
  virtual void BreakKeyPressed(bool ctrl_break) = 0;
  // The process is about to end by the signal: give the console back.
  virtual void ProcessEnding() = 0;
};

// One target at a time; Remove waits for nothing, so the target must
// outlive any signal already being handled (the platform lives until the
// process ends).
bool InstallConsoleCtrl(ConsoleCtrlTarget* target);
void RemoveConsoleCtrl();

}  // namespace kalendrix
