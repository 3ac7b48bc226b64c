#include "platform/terminal/key_parser.hpp"

#include <gtest/gtest.h>

#include <ostream>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tests/support/hex_bytes.hpp"

namespace kalendrix {

void PrintTo(const KeyEvent& event, std::ostream* out) {
  if (event.named) {
    *out << "key " << static_cast<int>(event.key);
  } else {
    *out << "U+" << std::hex << static_cast<unsigned>(event.code) << std::dec;
  }
  *out << " mods " << event.mods;
}

namespace {

using namespace std::string_view_literals;
using Status = ParsedKey::Status;

constexpr KeyEvent Named(Key key, unsigned mods = 0) {
  return KeyEvent::Named(key, mods);
}
constexpr KeyEvent Char(char32_t code, unsigned mods = 0) {
  return KeyEvent::Character(code, mods);
}

struct Case {
  std::string_view bytes;
  bool at_end;
  Status status;
  std::size_t length;  // for kKey and kDropped
  KeyEvent event;      // for kKey
};

constexpr bool kMore = false;
constexpr bool kEnd = true;

// What the parser reads from the start of the bytes; each part of the
// grammar has a case whose length or status would go wrong if it did.
const Case kCases[] = {
    // Plain bytes and controls.
    {"ab", kMore, Status::kKey, 1, Char('a')},
    {"\r", kMore, Status::kKey, 1, Named(Key::kEnter)},
    {"\x01", kMore, Status::kKey, 1, Char('a', kModCtrl)},
    {"\x00"sv, kMore, Status::kKey, 1, Char('2', kModCtrl)},
    {"\x7f", kMore, Status::kKey, 1, Named(Key::kBackspace)},
    // Esc alone, before and after the wait, and as the Alt prefix.
    {"\x1b", kMore, Status::kNeedMore, 0, {}},
    {"\x1b", kEnd, Status::kKey, 1, Named(Key::kEscape)},
    // Esc and a printable character, as a multiplexer passes on an Esc
    // and the key typed soon after it: the Esc key first. Alt stays with
    // the keys it changes.
    {"\x1bxy", kMore, Status::kKey, 1, Named(Key::kEscape)},
    {"\x1b"
     "5",
     kMore, Status::kKey, 1, Named(Key::kEscape)},
    {"\x1b ", kMore, Status::kKey, 1, Named(Key::kEscape)},
    {"\x1b\xc3\xa9"sv, kMore, Status::kKey, 1, Named(Key::kEscape)},
    {"\x1b\r", kMore, Status::kKey, 2, Named(Key::kEnter, kModAlt)},
    {"\x1b\x7f", kMore, Status::kKey, 2, Named(Key::kBackspace, kModAlt)},
    {"\x1b\x01"sv, kMore, Status::kKey, 2, Char('a', kModCtrl | kModAlt)},
    {"\x1b[1;3A", kMore, Status::kKey, 6, Named(Key::kUp, kModAlt)},
    // The answer to the question for the cursor style is no key; Esc and
    // 'P' that start no answer are Esc and 'P'.
    {"\x1bP1$r2 q\x1b\\z", kMore, Status::kDropped, 10, {}},
    {"\x1bP0$r\x1b\\z", kMore, Status::kDropped, 7, {}},
    {"\x1bP1$r2 q", kEnd, Status::kDropped, 8, {}},
    {"\x1bPx", kMore, Status::kKey, 1, Named(Key::kEscape)},
    {"\x1bP1x", kMore, Status::kKey, 1, Named(Key::kEscape)},
    {"\x1b\x1bx", kMore, Status::kKey, 1, Named(Key::kEscape)},
    {"\x1b\x1b[A", kMore, Status::kKey, 4, Named(Key::kUp, kModAlt)},
    {"\x1b\x1b", kMore, Status::kNeedMore, 0, {}},
    // Esc '[' and Esc 'O' starting no sequence.
    {"\x1b[", kMore, Status::kNeedMore, 0, {}},
    {"\x1b[", kEnd, Status::kKey, 2, Char('[', kModAlt)},
    {"\x1bO\r", kMore, Status::kKey, 2, Char('O', kModAlt)},
    // CSI: parameters, modifiers, finals.
    {"\x1b[Az", kMore, Status::kKey, 3, Named(Key::kUp)},
    {"\x1b[1;5A", kMore, Status::kKey, 6, Named(Key::kUp, kModCtrl)},
    {"\x1b[3;3~", kMore, Status::kKey, 6, Named(Key::kDelete, kModAlt)},
    {"\x1b[23$", kMore, Status::kKey, 5, Named(Key::kF11, kModShift)},
    {"\x1b[7^", kMore, Status::kKey, 4, Named(Key::kHome, kModCtrl)},
    {"\x1b[[A", kMore, Status::kKey, 4, Named(Key::kF1)},
    {"\x1b[Z", kMore, Status::kKey, 3, Named(Key::kTab, kModShift)},
    {"\x9b"
     "B",
     kMore, Status::kKey, 2, Named(Key::kDown)},
    // CSI-u and modifyOtherKeys give characters; a modifier the PC lacks
    // stays in the event.
    {"\x1b[97;5u", kMore, Status::kKey, 7, Char('a', kModCtrl)},
    {"\x1b[49:33;2u", kMore, Status::kKey, 10, Char('!', kModShift)},
    {"\x1b[27;5;13~", kMore, Status::kKey, 10, Named(Key::kEnter, kModCtrl)},
    {"\x1b[65;9u", kMore, Status::kKey, 7, Char('A', 8)},
    {"\x1b[97;65u", kMore, Status::kKey, 8, Char('a')},  // Caps Lock
    // SS3.
    {"\x1bOP", kMore, Status::kKey, 3, Named(Key::kF1)},
    {"\x1bOp", kMore, Status::kKey, 3, Named(Key::kPad0)},
    {"\x1bOd", kMore, Status::kKey, 3, Named(Key::kLeft, kModCtrl)},
    {"\x1bO5P", kMore, Status::kKey, 4, Named(Key::kF1, kModCtrl)},
    // Unfinished sequences wait, and are dropped whole after the wait.
    {"\x1b[1;5", kMore, Status::kNeedMore, 0, {}},
    {"\x1b[1;5", kEnd, Status::kDropped, 5, {}},
    {"\x1bO2", kEnd, Status::kDropped, 3, {}},
    {"\x9b", kMore, Status::kNeedMore, 0, {}},
    // Sequences of no key are dropped whole; a byte that breaks a sequence
    // is not part of it.
    {"\x1b[99~z", kMore, Status::kDropped, 5, {}},
    {"\x1b[?1;2cz", kMore, Status::kDropped, 7, {}},
    {"\x1b[24;80R", kMore, Status::kDropped, 8, {}},
    {"\x1b[1 qz", kMore, Status::kDropped, 5, {}},
    {"\x1b[97;1:3u", kMore, Status::kDropped, 9, {}},  // a key release
    {"\x1b[12\r", kMore, Status::kDropped, 4, {}},
    // UTF-8.
    {"\xc3\xa9z", kMore, Status::kKey, 2, Char(U'\u00e9')},
    {"\xe2\x82\xac", kMore, Status::kKey, 3, Char(U'\u20ac')},
    {"\xf0\x9f\x98\x80", kMore, Status::kKey, 4, Char(U'\U0001F600')},
    {"\xe2\x82", kMore, Status::kNeedMore, 0, {}},
    {"\xe2\x82", kEnd, Status::kDropped, 2, {}},
    {"\xe2\x82(", kMore, Status::kDropped, 2, {}},
    {"\xc0\xaf", kMore, Status::kDropped, 1, {}},      // overlong
    {"\xed\xa0\x80", kMore, Status::kDropped, 1, {}},  // a surrogate
    {"\xff", kMore, Status::kDropped, 1, {}},
};

TEST(KeyParserTest, ReadsOneKeyFromTheStartOfTheBytes) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(Hex(c.bytes) + (c.at_end ? " at the end" : ""));
    const ParsedKey parsed = ParseKey(c.bytes, 0x7F, c.at_end);
    EXPECT_EQ(parsed.status, c.status);
    if (c.status == Status::kNeedMore) continue;
    EXPECT_EQ(parsed.length, c.length);
    if (c.status == Status::kKey) {
      EXPECT_EQ(parsed.event, c.event);
    }
  }
}

// In an 8-bit set every byte from 0xA0 is a character of its own, where in
// UTF-8 it would begin or continue one; the 8-bit CSI is still a CSI.
TEST(KeyParserTest, InAnEightBitSetEachHighByteIsACharacter) {
  struct LatinCase {
    TerminalCharset charset;
    Case c;
  };
  const LatinCase cases[] = {
      {TerminalCharset::kLatin1,
       {"\xe9\xe9", kMore, Status::kKey, 1, Char(0xE9)}},
      {TerminalCharset::kLatin1,
       {"\xc3\xa9", kMore, Status::kKey, 1, Char(0xC3)}},
      {TerminalCharset::kLatin1, {"\xa0", kMore, Status::kKey, 1, Char(0xA0)}},
      {TerminalCharset::kLatin9,
       {"\xa4", kMore, Status::kKey, 1, Char(0x20AC)}},
      {TerminalCharset::kLatin9, {"\xe9", kMore, Status::kKey, 1, Char(0xE9)}},
      // The other C1 controls are no keys.
      {TerminalCharset::kLatin1, {"\x85x", kMore, Status::kDropped, 1, {}}},
      {TerminalCharset::kLatin1,
       {"\x9b"
        "A",
        kMore, Status::kKey, 2, Named(Key::kUp)}},
      // ASCII reads UTF-8, which a UTF-8 terminal in the C locale sends.
      {TerminalCharset::kAscii,
       {"\xc3\xa9", kMore, Status::kKey, 2, Char(0xE9)}},
  };
  for (const LatinCase& l : cases) {
    const Case& c = l.c;
    SCOPED_TRACE(Hex(c.bytes) + " in set " +
                 std::to_string(static_cast<int>(l.charset)));
    const ParsedKey parsed = ParseKey(c.bytes, 0x7F, c.at_end, l.charset);
    EXPECT_EQ(parsed.status, c.status);
    EXPECT_EQ(parsed.length, c.length);
    if (c.status == Status::kKey) {
      EXPECT_EQ(parsed.event, c.event);
    }
  }
}

// Every start of a key that is not the whole key asks for more bytes, so a
// key split across reads is never taken for a shorter one.
TEST(KeyParserTest, EveryPrefixOfASequenceNeedsMore) {
  for (const Case& c : kCases) {
    if (c.at_end || c.status == Status::kNeedMore) continue;
    if (c.length < 2 || (c.bytes[0] == '\x1b' && c.bytes[1] == '\x1b')) {
      continue;  // Esc Esc is the Esc key as soon as the third byte is seen
    }
    for (std::size_t n = 1; n < c.length; ++n) {
      const std::string_view prefix = c.bytes.substr(0, n);
      SCOPED_TRACE(Hex(prefix));
      EXPECT_EQ(ParseKey(prefix, 0x7F, false).status, Status::kNeedMore);
    }
  }
}

TEST(KeyParserTest, AtTheEndNothingNeedsMore) {
  for (const Case& c : kCases) {
    for (std::size_t n = 1; n <= c.bytes.size(); ++n) {
      const std::string_view prefix = c.bytes.substr(0, n);
      SCOPED_TRACE(Hex(prefix));
      const ParsedKey parsed = ParseKey(prefix, 0x7F, true);
      EXPECT_NE(parsed.status, Status::kNeedMore);
      EXPECT_GE(parsed.length, 1u);
      EXPECT_LE(parsed.length, n);
    }
  }
}

TEST(KeyParserTest, TheCursorStyleAnswerIsRead) {
  const std::pair<std::string_view, int> cases[] = {
      {"\x1bP1$r2 q\x1b\\", 2},
      {"\x1bP0$r1 q\x1b\\", 1},
      {"\x1bP1$r14 q\x1b\\", 14},
      {"\x1bP0$r\x1b\\", ParsedKey::kNoStyle},
      {"\x1bP1$r\"p\x1b\\", ParsedKey::kNoStyle},
      {"\x1bP1$r123 q\x1b\\", ParsedKey::kNoStyle},
      {"\x1b[A", ParsedKey::kNoAnswer},
  };
  for (const auto& [bytes, style] : cases) {
    SCOPED_TRACE(Hex(bytes));
    EXPECT_EQ(ParseKey(bytes, 0x7F, false).cursor_style, style);
  }
}

TEST(KeyParserTest, TheEraseByteIsBackspace) {
  struct EraseCase {
    std::uint8_t erase_byte;
    std::string_view bytes;
    KeyEvent event;
  };
  const EraseCase cases[] = {
      {0x7F, "\x7f", Named(Key::kBackspace)},
      {0x7F, "\x08", Named(Key::kBackspace)},
      {0x08, "\x7f", Named(Key::kBackspace, kModCtrl)},
      {0x15, "\x15", Named(Key::kBackspace)},
      // Disabled, or a byte that cannot be Backspace: ignored.
      {0x00, "\x00"sv, Char('2', kModCtrl)},
      {0x1B, "\x1b[A", Named(Key::kUp)},
      {0x0D, "\r", Named(Key::kEnter)},
      {'a', "a", Char('a')},
  };
  for (const EraseCase& c : cases) {
    SCOPED_TRACE(Hex(c.bytes) + " erase " + Hex(std::string(1, c.erase_byte)));
    const ParsedKey parsed = ParseKey(c.bytes, c.erase_byte, false);
    EXPECT_EQ(parsed.status, Status::kKey);
    EXPECT_EQ(parsed.length, c.bytes.size());
    EXPECT_EQ(parsed.event, c.event);
  }
}

// --- Every form of every key, generated from the tables of the key
// reference: the sequences of xterm, VT220, rxvt, the Linux console and
// CSI-u, in their 7-bit and 8-bit forms, with every modifier parameter and
// with the Esc prefix for Alt.

struct FinalKey {
  char final_byte;
  KeyEvent event;
};
struct NumberedKey {
  int number;
  KeyEvent event;
};

// CSI and SS3 alike: xterm's letter keys, the modifier as "1;m" (and, in
// old terminals, as the only parameter).
const FinalKey kLetterKeys[] = {
    {'A', Named(Key::kUp)},    {'B', Named(Key::kDown)},
    {'C', Named(Key::kRight)}, {'D', Named(Key::kLeft)},
    {'H', Named(Key::kHome)},  {'F', Named(Key::kEnd)},
    {'E', Named(Key::kBegin)}, {'P', Named(Key::kF1)},
    {'Q', Named(Key::kF2)},    {'R', Named(Key::kF3)},
    {'S', Named(Key::kF4)},
};
// CSI only: Shift-Tab, the Linux console's keypad 5, rxvt's Shift-arrows.
const FinalKey kCsiKeys[] = {
    {'Z', Named(Key::kTab, kModShift)},   {'G', Named(Key::kBegin)},
    {'a', Named(Key::kUp, kModShift)},    {'b', Named(Key::kDown, kModShift)},
    {'c', Named(Key::kRight, kModShift)}, {'d', Named(Key::kLeft, kModShift)},
};
// SS3 only: the keypad in application mode, rxvt's Ctrl-arrows.
const FinalKey kSs3Keys[] = {
    {'p', Named(Key::kPad0)},
    {'q', Named(KeyAfter(Key::kPad0, 1))},
    {'r', Named(KeyAfter(Key::kPad0, 2))},
    {'s', Named(KeyAfter(Key::kPad0, 3))},
    {'t', Named(KeyAfter(Key::kPad0, 4))},
    {'u', Named(KeyAfter(Key::kPad0, 5))},
    {'v', Named(KeyAfter(Key::kPad0, 6))},
    {'w', Named(KeyAfter(Key::kPad0, 7))},
    {'x', Named(KeyAfter(Key::kPad0, 8))},
    {'y', Named(KeyAfter(Key::kPad0, 9))},
    {'M', Named(Key::kPadEnter)},
    {'I', Named(Key::kTab)},
    {'j', Named(Key::kPadStar)},
    {'k', Named(Key::kPadPlus)},
    {'l', Char(',')},
    {'m', Named(Key::kPadMinus)},
    {'n', Named(Key::kPadDot)},
    {'o', Named(Key::kPadSlash)},
    {'X', Char('=')},
    {'a', Named(Key::kUp, kModCtrl)},
    {'b', Named(Key::kDown, kModCtrl)},
    {'c', Named(Key::kRight, kModCtrl)},
    {'d', Named(Key::kLeft, kModCtrl)},
};
// The Linux console's F1 to F5: CSI [ A to CSI [ E.
const FinalKey kConsoleKeys[] = {
    {'A', Named(Key::kF1)}, {'B', Named(Key::kF2)}, {'C', Named(Key::kF3)},
    {'D', Named(Key::kF4)}, {'E', Named(Key::kF5)},
};
// VT220's CSI n ~, with rxvt's Home and End and its numbers for Shift with
// F3 to F10 (23 and 24 are F11 and F12, never Shift-F1 and Shift-F2).
const NumberedKey kNumberedKeys[] = {
    {1, Named(Key::kHome)},
    {2, Named(Key::kInsert)},
    {3, Named(Key::kDelete)},
    {4, Named(Key::kEnd)},
    {5, Named(Key::kPageUp)},
    {6, Named(Key::kPageDown)},
    {7, Named(Key::kHome)},
    {8, Named(Key::kEnd)},
    {11, Named(Key::kF1)},
    {12, Named(Key::kF2)},
    {13, Named(Key::kF3)},
    {14, Named(Key::kF4)},
    {15, Named(Key::kF5)},
    {17, Named(Key::kF6)},
    {18, Named(Key::kF7)},
    {19, Named(Key::kF8)},
    {20, Named(Key::kF9)},
    {21, Named(Key::kF10)},
    {23, Named(Key::kF11)},
    {24, Named(Key::kF12)},
    {25, Named(Key::kF3, kModShift)},
    {26, Named(Key::kF4, kModShift)},
    {28, Named(Key::kF5, kModShift)},
    {29, Named(Key::kF6, kModShift)},
    {31, Named(Key::kF7, kModShift)},
    {32, Named(Key::kF8, kModShift)},
    {33, Named(Key::kF9, kModShift)},
    {34, Named(Key::kF10, kModShift)},
};
// rxvt's finals for the numbered keys with modifiers: the modifiers each
// adds.
const std::pair<char, unsigned> kRxvtFinals[] = {
    {'^', kModCtrl}, {'$', kModShift}, {'@', kModCtrl | kModShift}};
// Characters that CSI-u and modifyOtherKeys give by code: the keys with
// codes of their own, and characters plain, shifted and beyond ASCII.
const std::pair<std::uint32_t, KeyEvent> kCodedKeys[] = {
    {27, Named(Key::kEscape)},
    {13, Named(Key::kEnter)},
    {9, Named(Key::kTab)},
    {127, Named(Key::kBackspace)},
    {8, Named(Key::kBackspace)},
    {'a', Char('a')},
    {'Z', Char('Z')},
    {'1', Char('1')},
    {'/', Char('/')},
    {' ', Char(' ')},
    {0xE9, Char(U'\u00e9')},
    {0x2550, Char(U'\u2550')},
};

struct Form {
  std::string bytes;
  KeyEvent event;
};

KeyEvent With(KeyEvent event, unsigned mods) {
  event.mods |= mods;
  return event;
}

// Every sequence of a key that the tables give, for the modifier bits
// `mods` (the parameter m = 1 + mods), with the introducers `csi` and `ss3`.
std::vector<Form> FormsFor(unsigned mods, std::string_view csi,
                           std::string_view ss3) {
  const std::string m = std::to_string(1 + mods);
  std::vector<Form> forms;
  const auto add = [&forms](std::string bytes, KeyEvent event) {
    forms.push_back({std::move(bytes), event});
  };
  for (const auto& [f, event] : kLetterKeys) {
    add(std::string(csi) + "1;" + m + f, With(event, mods));
    add(std::string(ss3) + "1;" + m + f, With(event, mods));
    if (mods == 0) {
      add(std::string(csi) + f, event);
      add(std::string(ss3) + f, event);
    } else {
      add(std::string(ss3) + m + f, With(event, mods));
      // CSI row;col R is a cursor position report.
      if (f != 'R') add(std::string(csi) + m + f, With(event, mods));
    }
  }
  for (const auto& [f, event] : kCsiKeys) {
    add(std::string(csi) + (mods == 0 ? "" : "1;" + m) + f, With(event, mods));
  }
  for (const auto& [f, event] : kSs3Keys) {
    add(std::string(ss3) + (mods == 0 ? "" : "1;" + m) + f, With(event, mods));
  }
  for (const auto& [number, event] : kNumberedKeys) {
    const std::string n = std::to_string(number);
    add(std::string(csi) + n + (mods == 0 ? "" : ";" + m) + "~",
        With(event, mods));
    if (mods == 0) {
      for (const auto& [f, added] : kRxvtFinals) {
        add(std::string(csi) + n + f, With(event, added));
      }
    }
  }
  if (mods == 0) {
    for (const auto& [f, event] : kConsoleKeys) {
      add(std::string(csi) + "[" + f, event);
    }
  }
  for (const auto& [code, event] : kCodedKeys) {
    const std::string c = std::to_string(code);
    add(std::string(csi) + c + (mods == 0 ? "" : ";" + m) + "u",
        With(event, mods));
    add(std::string(csi) + "27;" + m + ";" + c + "~", With(event, mods));
  }
  // The shifted character, when CSI-u reports it, with Shift.
  add(std::string(csi) + "97:65;" + m + "u",
      With(Char((mods & kModShift) ? 'A' : 'a'), mods));
  return forms;
}

// Every modifier set that terminals report: Shift, Alt, Ctrl and Super.
std::vector<Form> AllForms() {
  std::vector<Form> all;
  for (const auto& [csi, ss3] :
       {std::pair{"\x1b[", "\x1bO"}, std::pair{"\x9b", "\x8f"}}) {
    for (unsigned mods = 0; mods < 16; ++mods) {
      for (Form& form : FormsFor(mods, csi, ss3)) {
        // The Esc prefix adds Alt.
        all.push_back({"\x1b" + form.bytes, With(form.event, kModAlt)});
        all.push_back(std::move(form));
      }
    }
  }
  return all;
}

TEST(KeyParserTest, EveryFormOfEveryKeyIsThatKey) {
  for (const Form& form : AllForms()) {
    SCOPED_TRACE(Hex(form.bytes));
    const ParsedKey parsed = ParseKey(form.bytes + "z", 0x7F, false);
    ASSERT_EQ(parsed.status, Status::kKey);
    ASSERT_EQ(parsed.length, form.bytes.size());
    ASSERT_EQ(parsed.event, form.event);
    for (std::size_t n = 1; n < form.bytes.size(); ++n) {
      ASSERT_EQ(ParseKey(form.bytes.substr(0, n), 0x7F, false).status,
                Status::kNeedMore)
          << n << " bytes";
    }
  }
}

// A final byte or number that no table lists is no key: the sequence is
// dropped whole.
TEST(KeyParserTest, EverySequenceOfNoKeyIsDroppedWhole) {
  std::set<std::string> keys;
  for (const Form& form : AllForms()) keys.insert(form.bytes);
  std::vector<std::string> sequences;
  for (int f = 0x40; f <= 0x7E; ++f) {
    if (f == '[') continue;  // starts the Linux console's keys
    const std::string final_byte(1, static_cast<char>(f));
    sequences.push_back("\x1b[" + final_byte);
    sequences.push_back("\x1bO" + final_byte);
    sequences.push_back("\x1b[[" + final_byte);
  }
  for (int n = 0; n <= 40; ++n) {
    for (const char* f : {"~", "^", "$", "@"}) {
      sequences.push_back("\x1b[" + std::to_string(n) + f);
    }
  }
  for (const std::string& bytes : sequences) {
    if (keys.contains(bytes)) continue;
    SCOPED_TRACE(Hex(bytes));
    const ParsedKey parsed = ParseKey(bytes + "z", 0x7F, false);
    EXPECT_EQ(parsed.status, Status::kDropped);
    EXPECT_EQ(parsed.length, bytes.size());
  }
}

}  // namespace
}  // namespace kalendrix
