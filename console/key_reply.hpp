// The single-key reply after a computation: a key is polled, turned into
// capitals and compared with "N" and "E".
#pragma once

#include <string>
#include <string_view>

#include "runtime/run_frame.hpp"

namespace kalendrix {

// A key as a text: empty (no key), one byte (its character code), or two
// bytes (0 and the scan code of a key without a character).
using KeyText = std::string;

enum class ReplyChoice { Next, Exit, Other };

KeyText UpperCase(std::string_view text);
// Orders texts by their first differing byte (unsigned), else by length.
int CompareTexts(std::string_view a, std::string_view b);
bool TextEquals(std::string_view a, std::string_view b);

class KeyReply {
 public:
  explicit KeyReply(RunFrame& frame) : frame_(frame) {}

  // The waiting key, or the empty text when none is waiting. With standard
  // input redirected: its next byte; at its end the run ends normally.
  KeyText PollKey();
  ReplyChoice WaitReplyKey();

  // The key as read by the last poll, and the capitals of the last key.
  const KeyText& key() const { return key_; }
  const KeyText& upper_key() const { return upper_key_; }

 private:
  RunFrame& frame_;
  KeyText key_;
  KeyText upper_key_;
};

}  // namespace kalendrix
