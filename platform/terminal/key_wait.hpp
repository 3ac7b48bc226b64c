// Waiting for keys on the keyboard terminal: reads what it sends into the
// key decoder, waits a short time for the end of a key that has only begun
// (a lone Esc is the Esc key only when nothing follows it soon), and brings
// the display up to date before every wait, so that the program never waits
// in front of a stale screen.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>

#include "platform/platform.hpp"
#include "platform/terminal/key_decoder.hpp"

namespace kalendrix {

class KeyWait {
 public:
  using Clock = std::chrono::steady_clock;

  // `update` brings the display up to date; `lost` hears that the keyboard's
  // terminal has gone away (hung up: 0, or the read's error number) just
  // before the run ends. `now` is the clock the hold for the end of a key is
  // measured by: the steady clock, or one a test moves by hand.
  KeyWait(std::function<void()> update, std::function<void(int error)> lost,
          std::function<Clock::time_point()> now = Clock::now);
  KeyWait(const KeyWait&) = delete;
  KeyWait& operator=(const KeyWait&) = delete;

  // Reads keys from `keyboard_fd`, a terminal in raw mode whose Backspace
  // key sends `erase_byte`, and which types in `charset`. Without it there
  // are no keys.
  void Open(int keyboard_fd, std::uint8_t erase_byte,
            TerminalCharset charset = TerminalCharset::kUtf8);
  // Waits also end when this descriptor becomes readable (signal events).
  void set_wake_fd(int fd) { wake_fd_ = fd; }

  // Each of these ends the run (ProcessEnd) when the terminal has gone.
  bool KeyWaiting();
  // Without a keyboard, ends the run.
  void WaitForKey();
  Keystroke ReadKey();
  void DiscardTypeAhead();
  // The key wait's short pause after a failure; signal events are handled
  // meanwhile.
  void Pause();
  // The terminal's answer to the question for its cursor style, read with
  // the keys (see KeyDecoder).
  std::optional<int> TakeCursorStyleAnswer() {
    return decoder_.TakeCursorStyleAnswer();
  }

 private:
  // Reads what the keyboard has now into the decoder; false when nothing
  // was there.
  bool ReadKeyboard();
  // The decoder holds the start of a key whose end did not come in time.
  void TimeOutHeldKey();
  // How long the start of a held key may still wait; -1 when none is held.
  int HeldKeyWaitMs() const;
  int MsSinceLastInput() const;

  std::function<void()> update_;
  std::function<void(int error)> lost_;
  std::function<Clock::time_point()> now_;
  int keyboard_fd_ = -1;
  int wake_fd_ = -1;
  KeyDecoder decoder_;
  Clock::time_point last_input_{};
  int idle_polls_ = 0;
};

}  // namespace kalendrix
