#include "platform/terminal/key_decoder.hpp"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "tests/support/hex_bytes.hpp"
#include "tests/support/keystroke_print.hpp"

namespace kalendrix {

namespace {

using Keys = std::vector<Keystroke>;
using namespace std::string_view_literals;

// Written scan code first, as the PC tables show keystrokes.
constexpr Keystroke K(std::uint8_t scan, std::uint8_t character) {
  return Keystroke{character, scan};
}

Keys TakeAll(KeyDecoder& decoder) {
  Keys keys;
  while (decoder.HasKey()) keys.push_back(decoder.TakeKey());
  return keys;
}

// Feeds the bytes whole or one at a time, then lets the wait for more bytes
// run out, as the terminal back-end does when no more bytes come.
Keys Decode(std::string_view bytes, bool one_at_a_time = false,
            std::uint8_t erase_byte = 0x7F) {
  KeyDecoder decoder(erase_byte);
  if (one_at_a_time) {
    for (char b : bytes) decoder.Feed(std::string_view(&b, 1));
  } else {
    decoder.Feed(bytes);
  }
  if (decoder.Incomplete()) decoder.Timeout();
  return TakeAll(decoder);
}

struct KeyCase {
  std::string_view bytes;
  Keystroke key;
};

// Every key of the PC keyboard that a terminal can send, in each form that
// xterm, VT220, rxvt, the Linux console and CSI-u send it.
const KeyCase kKeyCases[] = {
    // Esc, Enter, Ctrl-J, Ctrl-Enter, Alt-Enter.
    {"\x1b[27u", K(0x01, 0x1B)},
    {"\r", K(0x1C, 0x0D)},
    {"\x1b[13u", K(0x1C, 0x0D)},
    {"\x1b[13;5u", K(0x1C, 0x0A)},
    {"\x1b[27;5;13~", K(0x1C, 0x0A)},
    {"\n", K(0x24, 0x0A)},
    {"\x1b\r", K(0x1C, 0x00)},
    {"\x1b[13;3u", K(0x1C, 0x00)},
    // Backspace and its Ctrl and Alt forms.
    {"\x7f", K(0x0E, 0x08)},
    {"\x08", K(0x0E, 0x08)},
    {"\x1b[127u", K(0x0E, 0x08)},
    {"\x1b[127;5u", K(0x0E, 0x7F)},
    {"\x1b[27;5;127~", K(0x0E, 0x7F)},
    {"\x1b\x7f", K(0x0E, 0x00)},
    // Tab, Shift-Tab.
    {"\t", K(0x0F, 0x09)},
    {"\x1b[Z", K(0x0F, 0x00)},
    // F1 to F12.
    {"\x1bOP", K(0x3B, 0)},
    {"\x1bOQ", K(0x3C, 0)},
    {"\x1bOR", K(0x3D, 0)},
    {"\x1bOS", K(0x3E, 0)},
    {"\x1b[11~", K(0x3B, 0)},
    {"\x1b[12~", K(0x3C, 0)},
    {"\x1b[13~", K(0x3D, 0)},
    {"\x1b[14~", K(0x3E, 0)},
    {"\x1b[[A", K(0x3B, 0)},
    {"\x1b[[B", K(0x3C, 0)},
    {"\x1b[[C", K(0x3D, 0)},
    {"\x1b[[D", K(0x3E, 0)},
    {"\x1b[15~", K(0x3F, 0)},
    {"\x1b[[E", K(0x3F, 0)},
    {"\x1b[17~", K(0x40, 0)},
    {"\x1b[18~", K(0x41, 0)},
    {"\x1b[19~", K(0x42, 0)},
    {"\x1b[20~", K(0x43, 0)},
    {"\x1b[21~", K(0x44, 0)},
    {"\x1b[23~", K(0x85, 0)},
    {"\x1b[24~", K(0x86, 0)},
    // Shift with F1 to F10: xterm's ;2 forms, rxvt's and the console's
    // numbers 25 to 34.
    {"\x1b[1;2P", K(0x54, 0)},
    {"\x1b[1;2Q", K(0x55, 0)},
    {"\x1b[1;2R", K(0x56, 0)},
    {"\x1b[1;2S", K(0x57, 0)},
    {"\x1b[15;2~", K(0x58, 0)},
    {"\x1b[17;2~", K(0x59, 0)},
    {"\x1b[21;2~", K(0x5D, 0)},
    {"\x1b[25~", K(0x56, 0)},
    {"\x1b[26~", K(0x57, 0)},
    {"\x1b[28~", K(0x58, 0)},
    {"\x1b[29~", K(0x59, 0)},
    {"\x1b[31~", K(0x5A, 0)},
    {"\x1b[32~", K(0x5B, 0)},
    {"\x1b[33~", K(0x5C, 0)},
    {"\x1b[34~", K(0x5D, 0)},
    // Ctrl and Alt with F1 to F10.
    {"\x1b[1;5P", K(0x5E, 0)},
    {"\x1b[1;5S", K(0x61, 0)},
    {"\x1b[15;5~", K(0x62, 0)},
    {"\x1b[21;5~", K(0x67, 0)},
    {"\x1b[11^", K(0x5E, 0)},
    {"\x1b[21^", K(0x67, 0)},
    {"\x1b[1;3P", K(0x68, 0)},
    {"\x1b[1;3S", K(0x6B, 0)},
    {"\x1b[15;3~", K(0x6C, 0)},
    {"\x1b[21;3~", K(0x71, 0)},
    // Shift, Ctrl, Alt with F11 and F12.
    {"\x1b[23;2~", K(0x87, 0)},
    {"\x1b[24;2~", K(0x88, 0)},
    {"\x1b[23;5~", K(0x89, 0)},
    {"\x1b[24;5~", K(0x8A, 0)},
    {"\x1b[23;3~", K(0x8B, 0)},
    {"\x1b[24;3~", K(0x8C, 0)},
    {"\x1b[23$", K(0x87, 0)},
    {"\x1b[24$", K(0x88, 0)},
    {"\x1b[23^", K(0x89, 0)},
    {"\x1b[24^", K(0x8A, 0)},
    // The arrows, alone and with Ctrl, Alt and Shift.
    {"\x1b[A", K(0x48, 0)},
    {"\x1b[B", K(0x50, 0)},
    {"\x1b[D", K(0x4B, 0)},
    {"\x1b[C", K(0x4D, 0)},
    {"\x1bOA", K(0x48, 0)},
    {"\x1bOB", K(0x50, 0)},
    {"\x1bOD", K(0x4B, 0)},
    {"\x1bOC", K(0x4D, 0)},
    {"\x1b[1;5A", K(0x8D, 0)},
    {"\x1b[1;5B", K(0x91, 0)},
    {"\x1bOa", K(0x8D, 0)},
    {"\x1bOb", K(0x91, 0)},
    {"\x1b[1;5D", K(0x73, 0)},
    {"\x1b[1;5C", K(0x74, 0)},
    {"\x1bOd", K(0x73, 0)},
    {"\x1bOc", K(0x74, 0)},
    {"\x1b[1;3A", K(0x98, 0)},
    {"\x1b[1;3B", K(0xA0, 0)},
    {"\x1b[1;3D", K(0x9B, 0)},
    {"\x1b[1;3C", K(0x9D, 0)},
    {"\x1b\x1b[A", K(0x98, 0)},
    {"\x1b\x1b[B", K(0xA0, 0)},
    {"\x1b\x1bOD", K(0x9B, 0)},
    {"\x1b\x1b[C", K(0x9D, 0)},
    {"\x1b[1;2A", K(0x48, 0)},
    {"\x1b[1;2D", K(0x4B, 0)},
    {"\x1b[a", K(0x48, 0)},
    {"\x1b[b", K(0x50, 0)},
    {"\x1b[c", K(0x4D, 0)},
    {"\x1b[d", K(0x4B, 0)},
    // Home, End and Ctrl with them.
    {"\x1b[H", K(0x47, 0)},
    {"\x1b[F", K(0x4F, 0)},
    {"\x1bOH", K(0x47, 0)},
    {"\x1bOF", K(0x4F, 0)},
    {"\x1b[1~", K(0x47, 0)},
    {"\x1b[4~", K(0x4F, 0)},
    {"\x1b[7~", K(0x47, 0)},
    {"\x1b[8~", K(0x4F, 0)},
    {"\x1b[1;5H", K(0x77, 0)},
    {"\x1b[1;5F", K(0x75, 0)},
    {"\x1b[7^", K(0x77, 0)},
    {"\x1b[8^", K(0x75, 0)},
    // PgUp, PgDn, Ins, Del and Ctrl with them.
    {"\x1b[5~", K(0x49, 0)},
    {"\x1b[6~", K(0x51, 0)},
    {"\x1b[5;5~", K(0x84, 0)},
    {"\x1b[6;5~", K(0x76, 0)},
    {"\x1b[5^", K(0x84, 0)},
    {"\x1b[6^", K(0x76, 0)},
    {"\x1b[2~", K(0x52, 0)},
    {"\x1b[3~", K(0x53, 0)},
    {"\x1b[2;5~", K(0x92, 0)},
    {"\x1b[3;5~", K(0x93, 0)},
    {"\x1b[2^", K(0x92, 0)},
    {"\x1b[3^", K(0x93, 0)},
    // Alt with Home to Del.
    {"\x1b[1;3H", K(0x97, 0)},
    {"\x1b[5;3~", K(0x99, 0)},
    {"\x1b[1;3F", K(0x9F, 0)},
    {"\x1b[6;3~", K(0xA1, 0)},
    {"\x1b[2;3~", K(0xA2, 0)},
    {"\x1b[3;3~", K(0xA3, 0)},
    // Keypad 5 without Num Lock.
    {"\x1b[E", K(0x4C, 0)},
    {"\x1bOE", K(0x4C, 0)},
    {"\x1b[G", K(0x4C, 0)},
    // The keypad in application mode.
    {"\x1bOM", K(0xE0, 0x0D)},
    {"\x1bOp", K(0x52, '0')},
    {"\x1bOy", K(0x49, '9')},
    {"\x1bOj", K(0x37, '*')},
    {"\x1bOo", K(0xE0, '/')},
    // Ctrl with letters, brackets and the rest.
    {"\x01", K(0x1E, 0x01)},
    {"\x02", K(0x30, 0x02)},
    {"\x03", K(0x2E, 0x03)},
    {"\x0b", K(0x25, 0x0B)},
    {"\x11", K(0x10, 0x11)},
    {"\x1a", K(0x2C, 0x1A)},
    {"\x1b[97;5u", K(0x1E, 0x01)},
    {"\x1b[122;5u", K(0x2C, 0x1A)},
    {"\x1b[27;5;97~", K(0x1E, 0x01)},
    {"\x1c", K(0x2B, 0x1C)},
    {"\x1d", K(0x1B, 0x1D)},
    {"\x1e", K(0x07, 0x1E)},
    {"\x1f", K(0x0C, 0x1F)},
    {"\x1b[91;5u", K(0x1A, 0x1B)},
    {"\x00"sv, K(0x03, 0x00)},
    {"\x1b[50;5u", K(0x03, 0x00)},
    // Alt with letters, top-row digits, minus and equals, as the extended
    // forms tell them from Esc and the character.
    {"\x1b[97;3u", K(0x1E, 0)},
    {"\x1b[113;3u", K(0x10, 0)},
    {"\x1b[27;4;77~", K(0x32, 0)},
    {"\x1b[49;3u", K(0x78, 0)},
    {"\x1b[27;3;57~", K(0x80, 0)},
    {"\x1b[48;3u", K(0x81, 0)},
    {"\x1b[45;3u", K(0x82, 0)},
    {"\x1b[61;3u", K(0x83, 0)},
    // Printable characters, with their keys' scan codes.
    {"a", K(0x1E, 'a')},
    {"A", K(0x1E, 'A')},
    {"1", K(0x02, '1')},
    {"!", K(0x02, '!')},
    {" ", K(0x39, ' ')},
    {"/", K(0x35, '/')},
    {"~", K(0x29, '~')},
    {"\x1b[97;2u", K(0x1E, 'A')},
    {"\x1b[49;2u", K(0x02, '!')},
};

TEST(KeyDecoderTest, EachSequenceGivesItsKeystroke) {
  for (const KeyCase& c : kKeyCases) {
    SCOPED_TRACE(Hex(c.bytes));
    KeyDecoder decoder;
    decoder.Feed(c.bytes);
    // A complete key is ready at once, without the wait for more bytes.
    EXPECT_FALSE(decoder.Incomplete());
    EXPECT_EQ(TakeAll(decoder), Keys{c.key});
  }
}

TEST(KeyDecoderTest, BytesFedOneAtATimeGiveTheSameKeys) {
  std::string all;
  Keys expected;
  for (const KeyCase& c : kKeyCases) {
    SCOPED_TRACE(Hex(c.bytes));
    EXPECT_EQ(Decode(c.bytes, true), Keys{c.key});
    all += c.bytes;
    expected.push_back(c.key);
  }
  // And all of them in one stream, whole, byte by byte, and cut at random.
  EXPECT_EQ(Decode(all), expected);
  EXPECT_EQ(Decode(all, true), expected);
  std::mt19937 random(437);
  for (int round = 0; round < 20; ++round) {
    KeyDecoder decoder;
    for (std::size_t i = 0; i < all.size();) {
      const std::size_t n = std::min<std::size_t>(random() % 9, all.size() - i);
      decoder.Feed(std::string_view(all).substr(i, n));
      i += n;
    }
    EXPECT_FALSE(decoder.Incomplete());
    EXPECT_EQ(TakeAll(decoder), expected);
  }
}

TEST(KeyDecoderTest, LoneEscIsTheEscKeyOnlyAfterTheWait) {
  KeyDecoder decoder;
  decoder.Feed("\x1b");
  EXPECT_FALSE(decoder.HasKey());
  EXPECT_TRUE(decoder.Incomplete());
  decoder.Timeout();
  EXPECT_FALSE(decoder.Incomplete());
  EXPECT_EQ(TakeAll(decoder), Keys{K(0x01, 0x1B)});

  // The rest of a sequence arriving before the wait ends completes it.
  decoder.Feed("\x1b");
  decoder.Feed("[");
  EXPECT_TRUE(decoder.Incomplete());
  decoder.Feed("A");
  EXPECT_EQ(TakeAll(decoder), Keys{K(0x48, 0)});

  // After the wait, what follows is typed on its own.
  decoder.Feed("\x1b");
  decoder.Timeout();
  decoder.Feed("[A");
  EXPECT_EQ(TakeAll(decoder),
            (Keys{K(0x01, 0x1B), K(0x1A, '['), K(0x1E, 'A')}));
}

TEST(KeyDecoderTest, EscPrefixAddsAltOrStandsAlone) {
  struct Case {
    std::string_view bytes;
    Keys keys;
  };
  const Case cases[] = {
      {"\x1b\x1b", {K(0x01, 0x1B), K(0x01, 0x1B)}},
      // Esc and a printable character are both keys: a multiplexer passes
      // on an Esc together with the key typed soon after it.
      {"\x1b\x1bx", {K(0x01, 0x1B), K(0x01, 0x1B), K(0x2D, 'x')}},
      {"\x1b\x1b\x1b[A", {K(0x01, 0x1B), K(0x98, 0)}},
      {"\x1bxy", {K(0x01, 0x1B), K(0x2D, 'x'), K(0x15, 'y')}},
      {"\x1b"
       "5",
       {K(0x01, 0x1B), K(0x06, '5')}},
      {"\x1b ", {K(0x01, 0x1B), K(0x39, ' ')}},
      {"\x1b!", {K(0x01, 0x1B), K(0x02, '!')}},
      // Esc '[' and Esc 'O' that start no sequence are Alt-[ and Alt-O.
      {"\x1b[", {K(0x1A, 0)}},
      {"\x1bO", {K(0x18, 0)}},
      {"\x1b\x1b[", {K(0x01, 0x1B), K(0x1A, 0)}},
      {"\x1bO\r", {K(0x18, 0), K(0x1C, 0x0D)}},
      // Alt stays with the keys that are no printable character.
      {"\x1b\t", {K(0xA5, 0)}},
      {"\x1b\x08", {K(0x0E, 0)}},
      // Alt with keys the PC has no code for is dropped, the next key kept.
      {"\x1b\x01z", {K(0x2C, 'z')}},
      {"\x1b\x00z"sv, {K(0x2C, 'z')}},
      {"\x1b\x1b[1;5Az", {K(0x2C, 'z')}},
      {"\x1b[1;7Az", {K(0x2C, 'z')}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Hex(c.bytes));
    EXPECT_EQ(Decode(c.bytes), c.keys);
    EXPECT_EQ(Decode(c.bytes, true), c.keys);
  }
}

TEST(KeyDecoderTest, UnknownSequencesAreDroppedWholeAndTheNextKeyKept) {
  const std::string long_sequence = "\x1b[" + std::string(300, '1') + "~z";
  const std::string_view cases[] = {
      "\x1b[99~z",                   // unknown number
      "\x1b[?1;2cz",                 // a device attributes report
      "\x1b[24;80Rz",                // a cursor position report
      "\x1b[<0;12;5Mz",              // a mouse report
      "\x1b[1 qz",                   // an intermediate byte
      "\x1b[Iz",                     // focus in
      "\x1b[[Zz",                    // console form of no key
      "\x1bOzz",                     // SS3 of no key
      "\x1b[1;5;6;7;8;9;10;11~z",    // too many parameters for any key
      "\x1b[1;99999999999999999Az",  // a modifier beyond any range
      "\x1b[65;9uz",                 // a modifier the PC lacks (Super)
      "\x1b[97;1:3uz",               // a key release
      "\x1b[55296uz",                // a surrogate as a key code
      "\x9b"
      "99~z",  // the 8-bit CSI
      long_sequence,
  };
  for (std::string_view bytes : cases) {
    SCOPED_TRACE(Hex(bytes));
    EXPECT_EQ(Decode(bytes), Keys{K(0x2C, 'z')});
    EXPECT_EQ(Decode(bytes, true), Keys{K(0x2C, 'z')});
  }
  // Pasted text keeps its characters; the paste brackets vanish.
  EXPECT_EQ(Decode("\x1b[200~hi\x1b[201~"), (Keys{K(0x23, 'h'), K(0x17, 'i')}));
}

TEST(KeyDecoderTest, BrokenSequenceKeepsTheByteThatBrokeIt) {
  EXPECT_EQ(Decode("\x1b[12\r"), Keys{K(0x1C, 0x0D)});
  EXPECT_EQ(Decode("\x1b[1;\x1b[B"), Keys{K(0x50, 0)});
  EXPECT_EQ(Decode("\x1bO5\x7f"), Keys{K(0x0E, 0x08)});
}

TEST(KeyDecoderTest, UnfinishedSequencesAreDroppedAfterTheWait) {
  for (std::string_view bytes :
       {"\x1b[1;5", "\x1b[", "\x1b[1", "\x1bO2", "\x9b", "\xe2\x82"}) {
    SCOPED_TRACE(Hex(bytes));
    KeyDecoder decoder;
    decoder.Feed(bytes);
    EXPECT_TRUE(decoder.Incomplete());
    decoder.Timeout();
    EXPECT_FALSE(decoder.Incomplete());
    decoder.Feed("z");
    const Keys keys = TakeAll(decoder);
    ASSERT_FALSE(keys.empty());
    EXPECT_EQ(keys.back(), K(0x2C, 'z'));
    // Only Esc '[' itself may stand for a key: Alt-[.
    EXPECT_LE(keys.size(), bytes == "\x1b[" ? 2u : 1u);
  }
}

TEST(KeyDecoderTest, OverlongSequenceIsNeitherHeldNorTyped) {
  KeyDecoder decoder;
  decoder.Feed("\x1b[");
  for (int i = 0; i < 1000; ++i) decoder.Feed("1;");
  EXPECT_FALSE(decoder.HasKey());
  EXPECT_TRUE(decoder.Incomplete());
  decoder.Feed("~z");
  EXPECT_FALSE(decoder.Incomplete());
  EXPECT_EQ(TakeAll(decoder), Keys{K(0x2C, 'z')});

  // The wait for the rest of it also ends it.
  decoder.Feed("\x1b[" + std::string(200, '2'));
  decoder.Timeout();
  decoder.Feed("z");
  EXPECT_EQ(TakeAll(decoder), Keys{K(0x2C, 'z')});
}

TEST(KeyDecoderTest, Utf8BecomesCodePage437) {
  struct Case {
    std::string_view bytes;
    Keys keys;
  };
  const Case cases[] = {
      {"\xc3\xa9", {K(0, 0x82)}},             // é
      {"\xc3\xb1", {K(0, 0xA4)}},             // ñ
      {"\xc3\x91", {K(0, 0xA5)}},             // Ñ
      {"\xe2\x95\x90", {K(0, 0xCD)}},         // ═
      {"\xe2\x8c\x82", {K(0, 0x7F)}},         // ⌂
      {"\xc2\xa0", {K(0, 0xFF)}},             // no-break space
      {"\x1b[233u", {K(0, 0x82)}},            // é as CSI-u
      {"\xe2\x82\xac", {}},                   // € is not in the code page
      {"\xf0\x9f\x98\x80z", {K(0x2C, 'z')}},  // nor are emoji
      {"\xe2\x98\xba\xe2\x99\xaaz", {K(0x2C, 'z')}},  // ☺ ♪: glyphs of controls
      {"\xc2\x9bz", {K(0x2C, 'z')}},                  // a C1 control
      // Invalid UTF-8 is dropped; the bytes after it are read again.
      {"\xc3(", {K(0x0A, '(')}},
      {"\xe2\x82(", {K(0x0A, '(')}},
      {"\xff\xfe"
       "a",
       {K(0x1E, 'a')}},
      {"\x80\xbf"
       "a",
       {K(0x1E, 'a')}},
      {"\xc0\xaf"
       "a",
       {K(0x1E, 'a')}},  // overlong '/'
      {"\xed\xa0\x80"
       "a",
       {K(0x1E, 'a')}},  // a surrogate
      {"\xc3\xc3\xa9", {K(0, 0x82)}},
      {"\xe2\x1b[A", {K(0x48, 0)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Hex(c.bytes));
    EXPECT_EQ(Decode(c.bytes), c.keys);
    EXPECT_EQ(Decode(c.bytes, true), c.keys);
  }
}

TEST(KeyDecoderTest, EraseByteIsBackspaceAndDelOtherwiseCtrlBackspace) {
  struct Case {
    std::uint8_t erase_byte;
    std::string_view bytes;
    Keystroke key;
  };
  const Case cases[] = {
      {0x7F, "\x7f", K(0x0E, 0x08)},
      {0x7F, "\x08", K(0x0E, 0x08)},
      {0x08, "\x7f", K(0x0E, 0x7F)},
      {0x08, "\x08", K(0x0E, 0x08)},
      // A disabled erase character (0) leaves Ctrl-2 as it is.
      {0x00, "\x00"sv, K(0x03, 0x00)},
      {0x00, "\x7f", K(0x0E, 0x7F)},
      {0x15, "\x15", K(0x0E, 0x08)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Hex(c.bytes) + " erase " + Hex(std::string(1, c.erase_byte)));
    EXPECT_EQ(Decode(c.bytes, false, c.erase_byte), Keys{c.key});
  }
}

TEST(KeyDecoderTest, ClearForgetsTypeAheadAndHeldBytes) {
  KeyDecoder decoder;
  decoder.Feed("abc\x1b[1");
  decoder.Clear();
  EXPECT_FALSE(decoder.HasKey());
  EXPECT_FALSE(decoder.Incomplete());
  decoder.Feed("A");
  EXPECT_EQ(TakeAll(decoder), Keys{K(0x1E, 'A')});
}

TEST(KeyDecoderTest, QueueOfKeysIsBounded) {
  KeyDecoder decoder;
  decoder.Feed(std::string(KeyDecoder::kMaxQueuedKeys + 100, 'x'));
  EXPECT_EQ(decoder.KeyCount(), KeyDecoder::kMaxQueuedKeys);
}

TEST(KeyDecoderTest, RandomBytesNeverYieldTheEmptyKeystrokeOrStayHeld) {
  std::mt19937 random(1981);
  // Bytes that sequences are made of, so that many of them get far.
  const std::string_view alphabet =
      "\x1b[O;:0123456789~^$@uABCDPZa\x7f\xc3\xe2\x82\x9b\x8f";
  for (int round = 0; round < 2000; ++round) {
    KeyDecoder decoder;
    for (int feed = 0; feed < 8; ++feed) {
      std::string bytes(random() % 12, '\0');
      for (char& b : bytes) {
        b = random() % 2 ? alphabet[random() % alphabet.size()]
                         : static_cast<char>(random() % 256);
      }
      decoder.Feed(bytes);
      if (random() % 3 == 0) decoder.Timeout();
      while (decoder.HasKey()) {
        EXPECT_NE(decoder.TakeKey(), Keystroke{});
      }
    }
    decoder.Timeout();
    EXPECT_FALSE(decoder.Incomplete());
  }
}

}  // namespace
}  // namespace kalendrix
