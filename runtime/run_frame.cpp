/*
 * Ends the run: a fatal error, a normal end and a break each set the pending code, then FinishRun
 * decides from it whether to wait for a key, puts back screen and break checking, and throws.
 */
#include "runtime/run_frame.hpp"

#include <cstdio>

#include "runtime/direct_console_output.hpp"

namespace kalendrix {

void RunFrame::SetRedirection(bool input_redirected, bool output_redirected) {
  input_redirected_ = input_redirected;
  output_redirected_ = output_redirected;
}

void RunFrame::SwitchBreakCheckingOff() {
  saved_break_check_ = platform_.BreakChecking();
  platform_.SetBreakChecking(false);
  break_checking_changed_ = true;
}

void RunFrame::ConsoleLineEnd() {
  DirectConsoleOutput(platform_, "\r\n");
  if (screen_ != nullptr) screen_->TrackLineEnd();
}

void RunFrame::FatalError(MessageCode code) {
  // The handler serves one error: it is cleared before the throw, so the next error gets the full
  // report unless the handler is set again.
  if (inline_handler_) {
    inline_handler_ = false;
    throw InlineError{code};
  }
  const CallSite site = call_site_;
  const MessageCode normal = NormalizeMessageCode(code);
  pending_code_ = normal;
  ConsoleLineEnd();
  DirectConsoleOutput(platform_, MessageText(normal));
  // Code 0x1006 at base 0x12, offset 0x3A prints "Overflow in module QUORVANT at address
  // 0012:003A"; the nine address characters and the closing null fill the buffer exactly.
  if (normal < message::kFirstStartupFailure) {
    char address[10];
    std::snprintf(address, sizeof address, "%04X:%04X", site.base, site.offset);
    DirectConsoleOutput(platform_, MessageText(message::kIn));
    DirectConsoleOutput(platform_, MessageText(message::kModule));
    DirectConsoleOutput(platform_, kModuleName);
    DirectConsoleOutput(platform_, MessageText(message::kAtAddress));
    DirectConsoleOutput(platform_, address);
  }
  ConsoleLineEnd();
  FinishRun();
}

void RunFrame::EndProgram() {
  pending_code_ = 0;
  FinishRun();
}

void RunFrame::BreakProgram() {
  platform_.DiscardTypeAhead();
  DirectConsoleOutput(platform_, MessageText(message::kBreak));
  pending_code_ = message::kBreak;
  FinishRun();
}

void RunFrame::ReturnKeyWait() {
  ConsoleLineEnd();
  DirectConsoleOutput(platform_, MessageText(message::kHitAnyKey));
  // Keys typed during the pause are thrown away: only a key pressed after
  // it ends the wait.
  platform_.Pause();
  platform_.DiscardTypeAhead();
  platform_.ReadKey();
  ConsoleLineEnd();
}

void RunFrame::FinishRun() {
  inline_handler_ = false;
  // A break (0x800D) lies below 0x9800 and so waits too; the normal end, with code 0, does not.
  if (pending_code_ != 0 && pending_code_ < message::kFirstStartupFailure &&
      !input_redirected_ && !output_redirected_) {
    ReturnKeyWait();
  }
  if (screen_ != nullptr && screen_->used()) screen_->RestoreStartScreen();
  // The saved setting means something only after SwitchBreakCheckingOff has run.
  if (break_checking_changed_) {
    platform_.SetBreakChecking(saved_break_check_);
    break_checking_changed_ = false;
  }
  platform_.Update();
  throw ProcessEnd{0, true};
}

}  // namespace kalendrix
