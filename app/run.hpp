// Start-up of a run: the platform checks, the NO87 echo, the redirection
// flags and the break-checking setting, then the main routine. The run ends
// by throwing ProcessEnd, which main (or a test) catches.
#pragma once

#include "platform/platform.hpp"

namespace kalendrix {

[[noreturn]] void StartRun(Platform& platform);

// StartRun caught: the way the run ended.
ProcessEnd RunProgram(Platform& platform);

}  // namespace kalendrix
