/*
 * Puts a TerminalPlatform on the process's standard input and output behind the ProcessTerminal
 * interface. The returned object owns it, so the reference from platform() must not outlive that
 * object.
 */
#include "platform/terminal/process_terminal.hpp"

#include <unistd.h>

#include "platform/terminal/terminal_platform.hpp"

namespace kalendrix {
namespace {

class OpenTerminal : public ProcessTerminal {
 public:
  OpenTerminal() : platform_(STDIN_FILENO, STDOUT_FILENO, environ) {}
  Platform& platform() override { return platform_; }
  void GiveBack() override { platform_.Restore(); }

 private:
  TerminalPlatform platform_;
};

}  // namespace

std::unique_ptr<ProcessTerminal> OpenProcessTerminal() {
  return std::make_unique<OpenTerminal>();
}

}  // namespace kalendrix
