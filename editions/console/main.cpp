// Process entry of the calculator: answers the help and version requests,
// ignores every other argument, runs the program on the process's console
// (the terminal, or the Windows console) and gives it back whichever way
// the run ends.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <span>
#include <string>

#include "app/command_line.hpp"
#include "app/run.hpp"
#include "platform/kit/process_console.hpp"

namespace {

// The status when the run does not begin: the user left a terminal too small
// for the dialogue, or the terminal cannot show it.
constexpr int kLeftSmallTerminal = 1;

// Prints the answer to an option; a standard output that cannot take it is
// reported, as after a run.
int PrintAnswer(const std::string& text) {
  errno = 0;
  if (std::fputs(text.c_str(), stdout) >= 0 && std::fflush(stdout) == 0) {
    return 0;
  }
  const int error = errno;
  std::fprintf(stderr, "kalendrix: cannot write standard output: %s\n",
               std::strerror(error != 0 ? error : EIO));
  return kalendrix::kStreamFaultStatus;
}

}  // namespace

int main(int argc, char** argv) {
  const std::span<const char* const> arguments(
      const_cast<const char* const*>(argv) + 1,
      static_cast<std::size_t>(argc > 0 ? argc - 1 : 0));
  switch (
      kalendrix::ReadCommandLine(arguments, kalendrix::kNativeCommandLine)) {
    case kalendrix::CommandRequest::kHelp:
      return PrintAnswer(kalendrix::HelpText(kalendrix::kNativeCommandLine));
    case kalendrix::CommandRequest::kVersion:
      return PrintAnswer(kalendrix::VersionText(KALENDRIX_VERSION,
                                                kalendrix::kNativeCommandLine));
    case kalendrix::CommandRequest::kRun:
      break;
  }
  const std::unique_ptr<kalendrix::ProcessConsole> console =
      kalendrix::OpenProcessConsole(kalendrix::DialogueRoom());
  if (console->Left()) {
    console->GiveBack();
    // The terminal could not be taken, or went away before the run began.
    const std::string fault = console->platform().StreamFault();
    if (fault.empty()) return kLeftSmallTerminal;
    console->Report("kalendrix: " + fault + "\n");
    return kalendrix::kStreamFaultStatus;
  }
  // Even a failure inside the program leaves the console as it was.
  const kalendrix::RunOutcome outcome = kalendrix::RunAndGiveBack(
      console->platform(), [&] { console->GiveBack(); });
  if (outcome.internal_error) {
    console->Report("kalendrix: internal error\n");
  }
  if (!outcome.stream_fault.empty()) {
    console->Report("kalendrix: " + outcome.stream_fault + "\n");
  }
  return outcome.status;
}
