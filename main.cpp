// Process entry of the calculator: answers --help and --version, ignores
// every other argument, runs the program on the process's console (the
// terminal, or the Windows console) and gives it back whichever way the run
// ends.
#include <cstdio>
#include <cstring>
#include <memory>

#include "app/run.hpp"
#include "platform/process_console.hpp"

namespace {

constexpr const char* kHelp =
    "Usage: kalendrix [--help] [--version]\n"
    "\n"
    "Counts the days between two dates and shows the span in days, years and\n"
    "hours, with a hint for the weekday of the starting date.\n"
    "\n"
    "Type each date as  month, day, year  (for example 1,31,2000) and press\n"
    "Enter. After the result, press N for the next computation or E to exit.\n"
    "\n"
    "With standard input or output redirected it works as a batch tool:\n"
    "  printf '1,31,2000\\r3,1,2000\\rE' | kalendrix\n"
    "\n"
    "Other arguments are ignored.\n";

// The status when the user leaves a terminal too small for the dialogue.
constexpr int kLeftSmallTerminal = 1;

}  // namespace

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--help") == 0) {
      std::fputs(kHelp, stdout);
      return 0;
    }
    if (std::strcmp(argv[i], "--version") == 0) {
      std::printf("kalendrix %s\n", KALENDRIX_VERSION);
      return 0;
    }
  }
  const std::unique_ptr<kalendrix::ProcessConsole> console =
      kalendrix::OpenProcessConsole();
  if (console->Left()) {
    console->GiveBack();
    return kLeftSmallTerminal;
  }
  // Even a failure inside the program leaves the console as it was.
  const kalendrix::RunOutcome outcome = kalendrix::RunAndGiveBack(
      console->platform(), [&] { console->GiveBack(); });
  if (outcome.internal_error) {
    std::fputs("kalendrix: internal error\n", stderr);
  }
  return outcome.status;
}
