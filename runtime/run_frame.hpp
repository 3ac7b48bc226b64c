// The run-time frame around the main routine: the redirection flags, the
// pending end code, the in-line error handler of the date entry, and every
// end of the run (the normal end, the break key, the fatal error report).
// Each end unwinds to main by throwing ProcessEnd.
#pragma once

#include <cstdint>

#include "platform/platform.hpp"
#include "runtime/direct_console_output.hpp"
#include "runtime/messages.hpp"

namespace kalendrix {

// What the ends of the run need of the screen: direct console output's line
// ends tracked, and the screen's start state put back. The text screen
// provides it; the frame knows it only through this interface.
class RunScreen {
 public:
  // True once any screen step has run.
  virtual bool used() const = 0;
  // A line end written by direct console output.
  virtual void TrackLineEnd() = 0;
  // The screen's start state put back at the end of the run.
  virtual void RestoreStartScreen() = 0;

 protected:
  ~RunScreen() = default;
};

// The point of the main routine that called the failing step, as the fatal
// report prints it: base and offset in hexadecimal.
struct CallSite {
  std::uint16_t base = 0;
  std::uint16_t offset = 0;
  friend bool operator==(const CallSite&, const CallSite&) = default;
};

// Thrown by FatalError while the in-line handler is set: the date entry
// catches it and reports the error in line.
struct InlineError {
  MessageCode code;
};

class RunFrame : public ErrorRaiser {
 public:
  // The ends of the run read the key of the key wait, pause, give break
  // checking back, bring the display up to date and write their reports by
  // direct console output.
  RunFrame(Keyboard& keyboard, Host& host, DirectConsoleOutput& console)
      : keyboard_(keyboard), host_(host), console_(console) {}

  // Set once at start from the platform's device information.
  void SetRedirection(bool input_redirected, bool output_redirected);
  bool input_redirected() const { return input_redirected_; }
  bool output_redirected() const { return output_redirected_; }

  // Switches the platform's break checking off, keeping its setting to give
  // back at the end.
  void SwitchBreakCheckingOff();

  // The screen whose state the end of the run puts back.
  void AttachScreen(RunScreen* screen) { screen_ = screen; }

  // The main routine names each step before it calls it.
  void SetCallSite(CallSite site) { call_site_ = site; }
  CallSite call_site() const { return call_site_; }

  MessageCode pending_code() const { return pending_code_; }

  // While set, the next raised error goes to the date entry as an
  // InlineError instead of the report.
  void SetInlineErrorHandler(bool set) { inline_handler_ = set; }
  bool inline_error_handler() const { return inline_handler_; }

  [[noreturn]] void FatalError(MessageCode code) override;
  [[noreturn]] void EndProgram();
  [[noreturn]] void BreakProgram();
  [[noreturn]] void FinishRun();

 private:
  void ReturnKeyWait();
  // A line end by direct console output, tracked by the text screen.
  void ConsoleLineEnd();

  Keyboard& keyboard_;
  Host& host_;
  DirectConsoleOutput& console_;
  RunScreen* screen_ = nullptr;
  bool input_redirected_ = false;
  bool output_redirected_ = false;
  bool break_checking_changed_ = false;
  bool saved_break_check_ = false;
  CallSite call_site_;
  MessageCode pending_code_ = 0;
  bool inline_handler_ = false;
};

}  // namespace kalendrix
