// The process console on a POSIX system: the terminal of standard input
// and output.
#include "platform/kit/process_console.hpp"

#include <unistd.h>

#include <string>

#include "platform/terminal/fd_io.hpp"
#include "platform/terminal/terminal_platform.hpp"

namespace kalendrix {
namespace {

// The terminal platform is a member, built and destroyed with this object, so the reference from
// platform() must not outlive it.
class OpenTerminal : public ProcessConsole {
 public:
  explicit OpenTerminal(ScreenRoom needed)
      : platform_(STDIN_FILENO, STDOUT_FILENO, environ, needed) {
    // A refusal does not stop construction: the message goes to standard error and the caller
    // still receives an object.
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
    // A terminal can stop taking output (Ctrl-S, say), so a message to one is written under a time
    // limit; a file or pipe gets no such limit.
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

std::unique_ptr<ProcessConsole> OpenProcessConsole(ScreenRoom needed) {
  // Before anything here opens a descriptor.
  TakeStandardDescriptors();
  return std::make_unique<OpenTerminal>(needed);
}

}  // namespace kalendrix
