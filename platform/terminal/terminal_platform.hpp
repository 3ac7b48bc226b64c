// The platform on a Unix terminal, composed of the back-end's parts: the
// display memory mirrored onto the terminal, the keyboard read in raw mode
// and decoded into PC keystrokes, standard input and output in large
// blocks, and the terminal always given back as it was found, on every end
// of the run and on the signals that end the process.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/kit/stdio_platform.hpp"
#include "platform/platform.hpp"
#include "platform/terminal/display_mirror.hpp"
#include "platform/terminal/key_wait.hpp"
#include "platform/terminal/room_wait.hpp"
#include "platform/terminal/stdio_blocks.hpp"
#include "platform/terminal/terminal_charset.hpp"
#include "platform/terminal/terminal_signals.hpp"
#include "platform/terminal/terminal_traits.hpp"
#include "platform/terminal/tty_modes.hpp"

namespace kalendrix {

class TerminalPlatform : public StdioPlatform {
 public:
  // Takes over the terminal(s) of `input_fd` (the keyboard, when it is a
  // terminal) and `output_fd`. The display is the terminal of `output_fd`,
  // else that of `input_fd`, else none; `environment` is the process's.
  // A display smaller than `needed` that shows standard output is waited
  // for until it has grown (see WaitForRoom); if the user leaves instead,
  // left() is true and the run must not begin: only Restore is then of use.
  TerminalPlatform(int input_fd, int output_fd, char** environment,
                   ScreenRoom needed = {});
  ~TerminalPlatform() override;
  TerminalPlatform(const TerminalPlatform&) = delete;
  TerminalPlatform& operator=(const TerminalPlatform&) = delete;

  // Gives the terminal back: the last update, colours reset, the cursor shown
  // in the terminal's own shape at the position the program set, the
  // keyboard modes and the saved terminal settings. The screen keeps what
  // was drawn. Only the first call acts.
  void Restore();

  bool has_display() const { return display_fd_ >= 0; }
  bool has_keyboard() const { return tty_.keyboard_fd() >= 0; }
  bool left() const { return left_; }
  // The display is a dumb terminal (TERM=dumb), which cannot show the
  // dialogue: the run must not begin, and left() is true too. The terminal
  // has not been changed.
  bool refused() const { return refused_; }
  // left() is also true when the terminal could not be taken (its modes
  // could not be set) or went away during the wait for room; StreamFault()
  // then says why.

  // --- Platform.
  void Bell() override { mirror_.Bell(); }
  bool KeyWaiting() override { return keys_.KeyWaiting(); }
  Keystroke ReadKey() override { return keys_.ReadKey(); }
  void WaitForKey() override { keys_.WaitForKey(); }
  void DiscardTypeAhead() override { keys_.DiscardTypeAhead(); }
  void SetBreakChecking(bool on) override;
  void Pause() override { keys_.Pause(); }
  void Update() override { Draw(false, true); }

 protected:
  std::span<const std::uint8_t> ReadStdinBlock() override;
  bool DeliverStdout(std::string_view bytes) override;

 private:
  // The display: the terminal of standard output, else that of standard
  // input, opened again for writing where it was opened for reading only.
  void ChooseDisplay(int input_fd, int output_fd);
  RendererOptions ChooseRendererOptions() const;
  // The display understands the cursor colour's sequences.
  bool CursorColourSettable() const;
  // The terminal's own cursor is given back as a steady block.
  bool SteadyBlockOwnCursor() const;
  // The character set of the locale, which the terminal shows and types.
  TerminalCharset Charset() const;
  std::string_view EnvironmentValue(std::string_view name) const;
  // Draws what changed; `final` asks for the cursor as it is given back.
  // With `may_end`, a closed standard output ends the run.
  void Draw(bool final, bool may_end);
  // A resize or a return from a stop: the terminal is cleared and display
  // memory drawn again, cut to the terminal's size now. The terminal's
  // answers read with the keys are taken too.
  void HandleEvents();
  // The terminal's own cursor style, once it has told it, is what its
  // cursor is given back as.
  void TakeCursorStyleAnswer();
  // Puts the keyboard in raw mode and quiets a display that is not read;
  // false, the fault kept and the terminal as it was, when that fails.
  bool TakeTerminal(int input_fd);
  // The handlers that give the terminal back on a signal.
  void InstallSignals(bool linux_console);
  // The terminal has gone away (0: it hung up; else the error number): kept
  // as the run's fault, so that the run ends with its report.
  void TerminalLost(int error);
  // The lowest row of display memory with a character that shows; -1 for
  // none.
  int LowestTextRow() const;

  BrokenPipeIgnored broken_pipe_;
  // What the terminal is, from the environment and its description.
  TerminalTraits traits_;
  // The terminal written to, and whether this object opened it.
  int display_fd_ = -1;
  bool display_fd_owned_ = false;
  TtyModes tty_;
  DisplayMirror mirror_;
  KeyWait keys_;
  StdioBlocks stdio_;
  // The room the dialogue needs, and whether the terminal has shrunk below
  // it during the run.
  ScreenRoom needed_;
  bool cramped_ = false;
  bool signals_installed_ = false;
  bool restored_ = false;
  bool left_ = false;
  bool refused_ = false;
};

}  // namespace kalendrix
