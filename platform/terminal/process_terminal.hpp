// The platform of the process's own terminal, for the composition root:
// standard input and output and the process's environment, taken over on
// opening and given back on request or at the latest when it is destroyed.
// Nothing of the terminal's system interfaces shows here.
#pragma once

#include <memory>

#include "platform/platform.hpp"

namespace kalendrix {

class ProcessTerminal {
 public:
  virtual ~ProcessTerminal() = default;
  virtual Platform& platform() = 0;
  // The terminal was too small for the dialogue and the user left instead
  // of enlarging it: the run must not begin.
  virtual bool Left() const = 0;
  // Leaves the terminal as it was found; only the first call acts.
  virtual void GiveBack() = 0;
};

std::unique_ptr<ProcessTerminal> OpenProcessTerminal();

}  // namespace kalendrix
