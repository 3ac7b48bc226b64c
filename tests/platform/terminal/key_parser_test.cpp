#include "platform/terminal/key_parser.hpp"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <string_view>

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
    {"\x1bxy", kMore, Status::kKey, 2, Char('x', kModAlt)},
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

}  // namespace
}  // namespace kalendrix
