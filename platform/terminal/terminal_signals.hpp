// The process-wide part of the terminal back-end: the signals that end or
// stop the process give the terminal back first, and end it by the same
// signal as Unix programs do; a resize and a return from a stop become
// events that the program's next wait handles. The handlers can reach no
// object, so what they need is copied here, and it is the only state of
// the back-end that is not kept in an object.
#pragma once

#include <termios.h>

#include <csignal>

namespace kalendrix {

// What a handler needs to give the terminal back and to take it again.
struct SignalTerminal {
  int display_fd = -1;
  int keyboard_fd = -1;
  termios keyboard_saved{};
  termios keyboard_active{};
  int quiet_fd = -1;
  termios quiet_saved{};
  termios quiet_active{};
  // The keyboard's extended mode is on while the program runs (see
  // SignalExtendedKeysRequested).
  bool extended_keys = false;
  // The cursor keys and keypad send their application forms too.
  bool keypad_transmit = false;
  // The Linux console, whose cursor shapes take their own sequence.
  bool linux_shapes = false;
  // The terminal's own cursor is a steady block (DECSCUSR 2), not DECSCUSR
  // 0 (see RendererOptions::steady_block_own_cursor).
  bool steady_block_cursor = false;
  // The program may have set the cursor's colour (OSC 12).
  bool cursor_colour = false;
};

// Takes the process's signals for `terminal`. False, and nothing done, when
// there is no terminal or another platform holds them already: one
// platform owns the process's terminal at a time.
bool InstallTerminalSignals(const SignalTerminal& terminal);
// The handlers of before, once the terminal is back as it was found.
void RemoveTerminalSignals();

// Readable when a signal has an event for the program; -1 without one.
int SignalWakeFd();

// The events since the last call.
struct SignalEvents {
  bool resized = false;
  bool continued = false;
};
SignalEvents TakeSignalEvents();

// Keep the handlers' copy up to date: the lowest row of the screen drawn on
// so far (-1 for none), below which the cursor is left, and the keyboard's
// modes while the program runs.
void SignalLastRowDrawn(int row);
// The terminal's own cursor style as it told it (DECSCUSR numbering): what
// its cursor is given back as, in place of the rules of
// SignalTerminal::steady_block_cursor.
void SignalOwnCursorStyle(int style);
void SignalKeyboardModesChanged(const termios& active);
// The keyboard's extended mode is asked for from now on, and with
// `keypad_transmit` the application forms of the keys.
void SignalExtendedKeysRequested(bool keypad_transmit = false);

// While it lives, the signals that end or stop the process wait: the
// terminal is changed under it and the handlers installed, so that no
// signal can end the run between the two. Those that came meanwhile arrive
// when it goes.
class TerminalSignalsHeld {
 public:
  TerminalSignalsHeld();
  ~TerminalSignalsHeld();
  TerminalSignalsHeld(const TerminalSignalsHeld&) = delete;
  TerminalSignalsHeld& operator=(const TerminalSignalsHeld&) = delete;

 private:
  sigset_t previous_ = {};
};

// While it lives, a closed pipe on standard output is reported by write
// instead of ending the process by SIGPIPE.
class BrokenPipeIgnored {
 public:
  BrokenPipeIgnored();
  ~BrokenPipeIgnored();
  BrokenPipeIgnored(const BrokenPipeIgnored&) = delete;
  BrokenPipeIgnored& operator=(const BrokenPipeIgnored&) = delete;

 private:
  struct sigaction previous_ = {};
};

}  // namespace kalendrix
