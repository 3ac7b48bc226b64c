#include "runtime/run_frame.hpp"

#include <cstdio>

namespace kalendrix {

void RunFrame::SetRedirection(bool input_redirected, bool output_redirected) {
  input_redirected_ = input_redirected;
  output_redirected_ = output_redirected;
}

void RunFrame::SwitchBreakCheckingOff() {
  saved_break_check_ = host_.BreakChecking();
  host_.SetBreakChecking(false);
  break_checking_changed_ = true;
}

void RunFrame::ConsoleLineEnd() {
  console_.Write("\r\n");
  if (screen_ != nullptr) screen_->TrackLineEnd();
}

void RunFrame::FatalError(MessageCode code) {
  if (inline_handler_) {
    inline_handler_ = false;
    throw InlineError{code};
  }
  const CallSite site = call_site_;
  const MessageCode normal = NormalizeMessageCode(code);
  pending_code_ = normal;
  ConsoleLineEnd();
  console_.Write(MessageText(normal));
  if (normal < message::kFirstStartupFailure) {
    char address[10];
    std::snprintf(address, sizeof address, "%04X:%04X", site.base, site.offset);
    console_.Write(MessageText(message::kIn));
    console_.Write(MessageText(message::kModule));
    console_.Write(kModuleName);
    console_.Write(MessageText(message::kAtAddress));
    console_.Write(address);
  }
  ConsoleLineEnd();
  FinishRun();
}

void RunFrame::EndProgram() {
  pending_code_ = 0;
  FinishRun();
}

void RunFrame::BreakProgram() {
  keyboard_.DiscardTypeAhead();
  console_.Write(MessageText(message::kBreak));
  pending_code_ = message::kBreak;
  FinishRun();
}

void RunFrame::ReturnKeyWait() {
  ConsoleLineEnd();
  console_.Write(MessageText(message::kHitAnyKey));
  // Keys typed during the pause are thrown away: only a key pressed after
  // it ends the wait.
  host_.Pause();
  keyboard_.DiscardTypeAhead();
  keyboard_.ReadKey();
  ConsoleLineEnd();
}

void RunFrame::FinishRun() {
  inline_handler_ = false;
  if (pending_code_ != 0 && pending_code_ < message::kFirstStartupFailure &&
      !input_redirected_ && !output_redirected_) {
    ReturnKeyWait();
  }
  if (screen_ != nullptr && screen_->used()) screen_->RestoreStartScreen();
  if (break_checking_changed_) {
    host_.SetBreakChecking(saved_break_check_);
    break_checking_changed_ = false;
  }
  host_.Update();
  throw ProcessEnd{0, true};
}

}  // namespace kalendrix
