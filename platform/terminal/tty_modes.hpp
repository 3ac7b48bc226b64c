// The terminal's modes while the program runs, and their undo: the keyboard
// in raw mode, echo off on a display that is not read, Ctrl-C as a signal
// or as a key, and the request for extended keys. Also the questions about
// a terminal that choosing the modes needs.
#pragma once

#include <termios.h>

#include <cstdint>
#include <string_view>

namespace kalendrix {

// Keys with modifiers (Ctrl-Enter, Alt-digits and the like) in a form that
// can be told from the plain key, and the terminal's own form again.
inline constexpr std::string_view kExtendedKeysOn = "\x1b[>4;1m";
inline constexpr std::string_view kExtendedKeysOff = "\x1b[>4m";
// The cursor keys and the keypad in their application forms (DECCKM and
// DECKPAM), and the normal forms again: terminals such as st send forms
// for Insert, Delete and Ctrl-End that no key shares only while they are
// on.
inline constexpr std::string_view kKeypadTransmitOn = "\x1b[?1h\x1b=";
inline constexpr std::string_view kKeypadTransmitOff = "\x1b[?1l\x1b>";
inline constexpr std::string_view kExtendedKeysAndKeypadOn =
    "\x1b[>4;1m\x1b[?1h\x1b=";
inline constexpr std::string_view kExtendedKeysAndKeypadOff =
    "\x1b[>4m\x1b[?1l\x1b>";

class TtyModes {
 public:
  TtyModes() = default;
  TtyModes(const TtyModes&) = delete;
  TtyModes& operator=(const TtyModes&) = delete;

  // Puts the terminal `fd` in raw mode as the keyboard: every key arrives as
  // its bytes, nothing is echoed or translated. False when `fd` is no
  // terminal, or when the change failed (failure() says why).
  bool TakeKeyboard(int fd);
  // Switches echo off on a display terminal that is not the keyboard, so
  // that keys typed on it do not disturb the screen; its signals stay.
  // False when the change failed (failure() says why).
  bool QuietDisplay(int fd);
  // The error number of the change of modes that failed; 0 if none did. The
  // terminal is then as it was found.
  int failure() const { return failure_; }
  // Ctrl-C and the other signal keys act as signals (on) or arrive as keys
  // (off). False when nothing changed: no keyboard, or already so.
  bool SetSignalKeys(bool on);
  // Asks the display for extended keys, and with `keypad_transmit` for the
  // application forms of the cursor keys and keypad too; undone by the
  // bytes of ExtendedKeysUndo.
  void RequestExtendedKeys(int display_fd, bool keypad_transmit = false);
  std::string_view ExtendedKeysUndo() const {
    if (!extended_keys_) return {};
    return keypad_transmit_ ? kExtendedKeysAndKeypadOff : kExtendedKeysOff;
  }
  bool extended_keys() const { return extended_keys_; }
  // Sets the saved modes back; the terminal is as it was found.
  void Restore();

  int keyboard_fd() const { return keyboard_fd_; }
  // Whether the signal keys acted as signals when the keyboard was taken.
  bool found_signal_keys() const;
  // The terminal's erase character (VERASE): what its Backspace key sends.
  std::uint8_t erase_byte() const;
  const termios& keyboard_saved() const { return keyboard_saved_; }
  const termios& keyboard_active() const { return keyboard_active_; }
  int quiet_fd() const { return quiet_fd_; }
  const termios& quiet_saved() const { return quiet_saved_; }
  const termios& quiet_active() const { return quiet_active_; }

 private:
  int keyboard_fd_ = -1;
  termios keyboard_saved_{};
  termios keyboard_active_{};
  int quiet_fd_ = -1;
  termios quiet_saved_{};
  termios quiet_active_{};
  bool extended_keys_ = false;
  bool keypad_transmit_ = false;
  int failure_ = 0;
};

// Both descriptors are open on the same terminal device.
bool SameTerminal(int a, int b);
// The terminal's size; false when `fd` is none or does not know it.
bool TerminalSize(int fd, int& columns, int& rows);
// A line feed written to the terminal `fd` only moves down, without the
// carriage return that output translation adds.
bool LineFeedIsBare(int fd);

}  // namespace kalendrix
