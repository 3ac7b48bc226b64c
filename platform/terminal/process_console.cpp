// The process console on a POSIX system: the terminal of standard input
// and output.
#include "platform/kit/process_console.hpp"

#include <unistd.h>

#include <string>

#include "platform/terminal/fd_io.hpp"
#include "platform/terminal/terminal_platform.hpp"

namespace kalendrix {
namespace {

// The least terminal on which every screen of the dialogue shows unwrapped,
// measured by running it in tmux panes of one size after another: the
// title, the prompts, the widest results (1,1,1 to 12,31,9999 and back,
// whose "Total Time" lines end in column 73, as does the prompt line
// "Enter Starting and Ending Dates ..."), the refusal "N OR E ONLY !", a
// Redo from start and the key-label line of Ctrl-T. At 72 columns the
// prompt line wraps; at 23 rows the dialogue ends at once in an Illegal
// function call.
constexpr TerminalRoom kDialogueRoom{.columns = 73, .rows = 24};

class OpenTerminal : public ProcessConsole {
 public:
  OpenTerminal()
      : platform_(STDIN_FILENO, STDOUT_FILENO, environ, kDialogueRoom) {
    if (platform_.refused()) {
      Report(
          "kalendrix: a dumb terminal (TERM=dumb) cannot show the dialogue; "
          "use another terminal, or redirect both standard input and output "
          "for batch use\n");
    }
  }
  Platform& platform() override { return platform_; }
  bool Left() const override { return platform_.left(); }
  void GiveBack() override { platform_.Restore(); }
  void Report(const std::string& line) override {
    if (isatty(STDERR_FILENO) == 1) {
      WriteAllWithin(STDERR_FILENO, line, kEndWriteLimitMs);
    } else {
      WriteAll(STDERR_FILENO, line);
    }
  }

 private:
  TerminalPlatform platform_;
};

}  // namespace

std::unique_ptr<ProcessConsole> OpenProcessConsole() {
  // Before anything here opens a descriptor.
  TakeStandardDescriptors();
  return std::make_unique<OpenTerminal>();
}

}  // namespace kalendrix
