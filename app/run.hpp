// Start-up of a run: the start-up checks, the NO87 echo, the redirection
// flags and the break-checking setting, then the main routine. The run ends
// by throwing ProcessEnd, which main (or a test) catches.
#pragma once

#include <functional>
#include <string>

#include "platform/platform.hpp"

namespace kalendrix {

// The version of the system the run finds itself on.
struct SystemVersion {
  int major = 0;
  int minor = 0;
};

// What the start-up learns of the machine before the main routine runs, as
// the process entry finds it. The defaults are a sound machine, which every
// edition is; tests pass others to see the start-up's refusals.
struct StartupFacts {
  SystemVersion version{6, 22};
  bool data_area_reaches_stack = true;  // else "Out of memory" at start-up
  bool text_storage_ready = true;       // else error 7
  bool stack_room_for_main = true;      // else "Out of stack space"
};

[[noreturn]] void StartRun(Platform& platform, const StartupFacts& facts = {});

// StartRun caught: the way the run ended.
ProcessEnd RunProgram(Platform& platform, const StartupFacts& facts = {});

// The least screen the dialogue needs, which a back-end with a screen of
// its own waits for before the run begins.
ScreenRoom DialogueRoom();

// The exit status of a run that failed inside the program.
inline constexpr int kInternalErrorStatus = 70;

// How a run ended, as its process entry reports it.
struct RunOutcome {
  int status = 0;
  // Something inside the program failed; the status is kInternalErrorStatus.
  bool internal_error = false;
  // Standard input or output failed (Streams::StreamFault); the status is
  // kStreamFaultStatus. For standard error once the console is given back.
  std::string stream_fault;
};

// The run of every process entry: the program on `platform`, then
// `give_back` (the surface left as it was found), whichever way the run
// ends.
RunOutcome RunAndGiveBack(Platform& platform,
                          const std::function<void()>& give_back,
                          const StartupFacts& facts = {});

}  // namespace kalendrix
