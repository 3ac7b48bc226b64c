// Reads one key from the bytes a terminal sends: plain bytes, UTF-8
// characters, the CSI and SS3 sequences of xterm and its kin, VT220, rxvt,
// the Linux console and the CSI-u and modifyOtherKeys forms, the terminal's
// answers to questions (dropped, as no key; the cursor style's kept), and
// the Esc
// prefix that stands for Alt with a key that is no printable character (Esc
// and a printable character are Esc and then that character). The result
// is a neutral key event; what the PC keyboard makes of it is the PC key
// map's business (platform/kit/pc_keys).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/kit/key_event.hpp"
#include "platform/terminal/terminal_charset.hpp"

namespace kalendrix {

struct ParsedKey {
  enum class Status : std::uint8_t {
    kKey,       // `event` is a key, `length` bytes long
    kDropped,   // `length` bytes are no key, or none the parser knows
    kNeedMore,  // the bytes end inside a key: wait for more
  };
  Status status = Status::kNeedMore;
  std::size_t length = 0;
  KeyEvent event{};
  // For dropped bytes that are the terminal's answer to the question for
  // its cursor style (DECRQSS for DECSCUSR): the style in DECSCUSR
  // numbering, or kNoStyle where the terminal could not tell.
  static constexpr int kNoAnswer = -2;
  static constexpr int kNoStyle = -1;
  int cursor_style = kNoAnswer;
};

// The question for the terminal's cursor style (DECRQSS for DECSCUSR),
// whose answer arrives among the keys.
inline constexpr std::string_view kCursorStyleQuestion = "\x1bP$q q\x1b\\";

// Reads the key at the start of `bytes` (not empty). `erase_byte` is the
// terminal's erase character (termios VERASE), which is Backspace; a
// disabled one (0), or one that could not be Backspace (Esc, Enter, a
// printable character), is ignored. With `at_end`, no more bytes will
// follow (the wait for them ran out): then nothing needs more, a lone Esc is
// the Esc key, Esc with '[' or 'O' is Alt with that character, and an
// unfinished sequence or character is dropped whole. Characters are UTF-8
// unless `charset` is an 8-bit set, whose bytes 0xA0-0xFF are its
// characters.
ParsedKey ParseKey(std::string_view bytes, std::uint8_t erase_byte, bool at_end,
                   TerminalCharset charset = TerminalCharset::kUtf8);

// The byte classes of ECMA-48 control sequences, for skipping the rest of
// a sequence too long to hold: parameter and intermediate bytes continue
// it, a final byte ends it.
constexpr bool IsSequenceParameter(std::uint8_t b) {
  return b >= 0x30 && b <= 0x3F;
}
constexpr bool IsSequenceIntermediate(std::uint8_t b) {
  return b >= 0x20 && b <= 0x2F;
}
constexpr bool IsSequenceFinal(std::uint8_t b) {
  return b >= 0x40 && b <= 0x7E;
}

}  // namespace kalendrix
