// Turns the bytes a terminal sends for the keys into the keystrokes of the
// PC keyboard, as they arrive: the key parser reads each key, the PC key
// map gives its keystroke, and the decoder holds the start of a key whose
// end has not come yet and queues the keystrokes until they are taken. How
// long to wait for the end of a key is the key wait's business.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>

#include "platform/kit/key_event.hpp"
#include "platform/platform.hpp"
#include "platform/terminal/terminal_charset.hpp"

namespace kalendrix {

class KeyDecoder {
 public:
  // The longest key sequence held while waiting for its end. A sequence
  // that grows beyond it is dropped, and so is the rest of it as it arrives.
  static constexpr std::size_t kMaxHeldBytes = 64;
  // Decoded keystrokes waiting to be taken; further keys are dropped, as
  // by a full keyboard buffer.
  static constexpr std::size_t kMaxQueuedKeys = 65536;

  // erase_byte: the terminal's erase character (termios VERASE, usually
  // 0x7F), which is the Backspace key. A disabled one (0), or one that
  // could not be Backspace (Esc, Enter, a printable character), is ignored.
  // `charset` is the terminal's: UTF-8 or one byte a character.
  explicit KeyDecoder(std::uint8_t erase_byte = 0x7F,
                      TerminalCharset charset = TerminalCharset::kUtf8);

  // Bytes as read from the terminal, split anywhere.
  void Feed(std::string_view bytes);
  // A decoded keystroke is ready.
  bool HasKey() const { return !keys_.empty(); }
  // The oldest decoded keystroke. Precondition: HasKey().
  Keystroke TakeKey();
  // The number of keystrokes ready.
  std::size_t KeyCount() const { return keys_.size(); }

  // True when bytes are held that may still become a longer key: a lone Esc,
  // an unfinished CSI or SS3 sequence, an unfinished UTF-8 character. The
  // caller waits a short time (about 30 ms) for more bytes and calls
  // Timeout() if none came.
  bool Incomplete() const { return !held_.empty() || discarding_; }
  // No more bytes came: a held lone Esc becomes the Esc key, Esc with '[' or
  // 'O' becomes Alt with that key, and an unfinished sequence or character
  // is dropped whole.
  void Timeout();

  // Forgets the keystrokes ready and the bytes held (the type-ahead).
  void Clear();

  // The terminal's answer to the question for its cursor style, once it
  // has come (then only once): the DECSCUSR style, or
  // ParsedKey::kNoStyle where the terminal could not tell.
  std::optional<int> TakeCursorStyleAnswer();

 private:
  // Decodes the complete keys at the start of `data` and returns the number
  // of bytes used; with `at_end`, no more bytes will follow, so all are used.
  std::size_t Decode(std::string_view data, bool at_end);
  void Push(const KeyEvent& event);

  std::uint8_t erase_byte_;
  TerminalCharset charset_;
  // The start of a key whose end has not arrived yet.
  std::string held_;
  // Inside a sequence that outgrew kMaxHeldBytes: its bytes are skipped up
  // to and including its final byte.
  bool discarding_ = false;
  std::deque<Keystroke> keys_;
  std::optional<int> cursor_style_answer_;
};

}  // namespace kalendrix
