// The platform of the process's own console, for the composition root:
// standard input and output and the process's environment, taken over on
// opening and given back on request or at the latest when it is destroyed.
// Each back-end that runs as a process (the terminal on POSIX systems, the
// console on Windows) implements it; nothing of its system interfaces shows
// here, so that one main serves every system.
#pragma once

#include <memory>
#include <string>

#include "platform/platform.hpp"

namespace kalendrix {

class ProcessConsole {
 public:
  virtual ~ProcessConsole() = default;
  virtual Platform& platform() = 0;
  // The run must not begin: the console was too small for the dialogue and
  // the user left instead of enlarging it, or it could not be taken (then
  // platform().StreamFault() says why).
  virtual bool Left() const = 0;
  // Leaves the console as it was found; only the first call acts.
  virtual void GiveBack() = 0;
  // Writes `line` to standard error. Where that is a terminal that has
  // stopped reading, the end of the run does not wait for it for long.
  virtual void Report(const std::string& line) = 0;
};

// Opens the console; one smaller than `needed` is waited for first (see
// ProcessConsole::Left).
std::unique_ptr<ProcessConsole> OpenProcessConsole(ScreenRoom needed);

}  // namespace kalendrix
