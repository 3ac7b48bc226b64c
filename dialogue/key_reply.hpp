// The single-key reply after a computation: a key is polled, turned into
// capitals and compared with "N" and "E".
#pragma once

#include <array>
#include <cstddef>
#include <ostream>
#include <string_view>

#include "platform/platform.hpp"
#include "runtime/run_frame.hpp"

namespace kalendrix {

// A key as a text: empty (no key), one byte (its character code), or two
// bytes (0 and the scan code of a key without a character). It is held in
// place, since a key is polled for every reply.
class KeyText {
 public:
  constexpr KeyText() = default;
  constexpr explicit KeyText(char character) : bytes_{character, 0}, size_(1) {}
  constexpr KeyText(char first, char second)
      : bytes_{first, second}, size_(2) {}

  std::string_view view() const { return {bytes_.data(), size_}; }
  bool empty() const { return size_ == 0; }
  std::size_t size() const { return size_; }

  friend bool operator==(const KeyText&, const KeyText&) = default;
  friend bool operator==(const KeyText& key, std::string_view text) {
    return key.view() == text;
  }
  friend std::ostream& operator<<(std::ostream& out, const KeyText& key) {
    return out << key.view();
  }

 private:
  std::array<char, 2> bytes_{};
  std::size_t size_ = 0;
};

enum class ReplyChoice { Next, Exit, Other };

// Only the letters a to z have capitals here.
KeyText UpperCase(KeyText key);
// Orders texts by their first differing byte (unsigned), else by length.
int CompareTexts(std::string_view a, std::string_view b);
bool TextEquals(std::string_view a, std::string_view b);

class KeyReply {
 public:
  // Reads the keyboard, or redirected standard input through `input`.
  KeyReply(RunFrame& frame, Keyboard& keyboard, BlockReader& input)
      : frame_(frame), keyboard_(keyboard), input_(input) {}

  // The waiting key, or the empty text when none is waiting. With standard
  // input redirected: its next byte; at its end the run ends normally.
  KeyText PollKey();
  ReplyChoice WaitReplyKey();

  // The key as read by the last poll, and the capitals of the last key.
  const KeyText& key() const { return key_; }
  const KeyText& upper_key() const { return upper_key_; }

 private:
  RunFrame& frame_;
  Keyboard& keyboard_;
  BlockReader& input_;
  KeyText key_;
  KeyText upper_key_;
};

}  // namespace kalendrix
