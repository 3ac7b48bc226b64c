/*
 * Checks how characters pass between code page 437 and the terminal's character set.
 * CharsetOfLocale picks the set from three locale strings, GlyphIn turns a code page byte into
 * what the terminal is sent, and KeyDecoder turns typed bytes back into code page characters.
 * Tables of cases cover all three, and a sweep over the 256 byte values covers the sets with one
 * byte per glyph.
 */
#include "platform/terminal/terminal_charset.hpp"

#include <gtest/gtest.h>

#include <string>

#include "platform/terminal/key_decoder.hpp"

namespace kalendrix {
namespace {

using C = TerminalCharset;

TEST(TerminalCharsetTest, TheFirstLocaleVariableSetNamesTheSet) {
  struct Case {
    const char* lc_all;
    const char* lc_ctype;
    const char* lang;
    C expected;
  };
  // The first value set decides alone: "C" for lc_all gives ASCII although the other two name
  // UTF-8. A set that is not supported, such as eucJP, also falls back to ASCII.
  for (const Case& c : {
           Case{"", "", "en_US.UTF-8", C::kUtf8},
           Case{"", "", "de_DE.utf8", C::kUtf8},
           Case{"", "", "C.UTF-8", C::kUtf8},
           Case{"", "", "en_US.ISO-8859-1", C::kLatin1},
           Case{"", "", "fr_FR.iso88591@euro", C::kLatin1},
           Case{"", "", "fr_FR.ISO-8859-15@euro", C::kLatin9},
           Case{"", "", "C", C::kAscii},
           Case{"", "", "POSIX", C::kAscii},
           Case{"", "", "ja_JP.eucJP", C::kAscii},
           Case{"", "", "en_US", C::kAscii},
           // With nothing set there is no character set beyond ASCII.
           Case{"", "", "", C::kAscii},
           Case{"C", "en_US.UTF-8", "en_US.UTF-8", C::kAscii},
           Case{"", "en_US.ISO-8859-1", "en_US.UTF-8", C::kLatin1},
           Case{"en_US.UTF-8", "C", "C", C::kUtf8},
       }) {
    EXPECT_EQ(CharsetOfLocale(c.lc_all, c.lc_ctype, c.lang), c.expected)
        << c.lc_all << " / " << c.lc_ctype << " / " << c.lang;
  }
}

TEST(TerminalCharsetTest, EightBitGlyphsAreOneByteAndNeverAControl) {
  for (const C charset : {C::kLatin1, C::kLatin9, C::kAscii}) {
    // An int, because a std::uint8_t would wrap from 255 to 0 and the loop would never end.
    for (int b = 0; b < 256; ++b) {
      const std::string_view glyph =
          GlyphIn(charset, static_cast<std::uint8_t>(b));
      ASSERT_EQ(glyph.size(), 1u) << b;
      const auto byte = static_cast<unsigned char>(glyph[0]);
      // A terminal may act on 0x00 to 0x1F, 0x7F and 0x80 to 0x9F instead of drawing them, which
      // would upset the screen.
      EXPECT_TRUE(byte >= 0x20 && byte != 0x7F &&
                  !(byte >= 0x80 && byte < 0xA0))
          << static_cast<int>(charset) << ": " << b << " gives " << int{byte};
      if (charset == C::kAscii) {
        EXPECT_LT(byte, 0x7F) << b;
      }
      if (b >= 0x20 && b < 0x7F) {
        EXPECT_EQ(byte, b);
      }
    }
  }
  struct Case {
    C charset;
    std::uint8_t byte;
    const char* glyph;
  };
  for (const Case& c : {
           Case{C::kLatin1, 0x82, "\xe9"},  // e acute
           Case{C::kLatin1, 0xAB, "\xbd"},  // one half
           Case{C::kLatin9, 0xAB, "%"},     // oe there
           Case{C::kLatin9, 0x82, "\xe9"},
           Case{C::kLatin1, 0xE1, "\xdf"},  // sharp s
           Case{C::kLatin1, 0x01, "o"},     // the smiley
           Case{C::kLatin1, 0xC4, "-"},     // box drawing
           Case{C::kLatin1, 0xBA, "|"},
           Case{C::kLatin1, 0xDB, "#"},  // full block
           Case{C::kLatin1, 0xFF, " "},  // no-break space
           Case{C::kAscii, 0x82, "e"},
           Case{C::kAscii, 0x9C, "L"},  // pound
           Case{C::kUtf8, 0x01, "\xe2\x98\xba"},
       }) {
    EXPECT_EQ(GlyphIn(c.charset, c.byte), c.glyph)
        << static_cast<int>(c.charset) << ": " << int{c.byte};
  }
}

TEST(TerminalCharsetTest, TypedLatinBytesAreTheirCodePage437Characters) {
  struct Case {
    C charset;
    std::string typed;
    std::vector<std::uint8_t> characters;
  };
  for (const Case& c : {
           Case{C::kLatin1, "\xe9\xfc\xbd", {0x82, 0x81, 0xAB}},
           // C1 bytes and characters the code page lacks are no keys.
           Case{C::kLatin1, "\x85\x99\xa4x", {'x'}},
           Case{C::kLatin9, "\xe9\xbd", {0x82}},  // oe is not in it
           Case{C::kUtf8, "\xc3\xa9", {0x82}},
       }) {
    KeyDecoder decoder(0x7F, c.charset);
    // All bytes go in before any key is taken. Dropped bytes leave no gap, so four Latin-1 bytes
    // can yield just 'x', while the two UTF-8 bytes C3 A9 make one key, 0x82.
    decoder.Feed(c.typed);
    std::vector<std::uint8_t> characters;
    while (decoder.HasKey()) characters.push_back(decoder.TakeKey().character);
    EXPECT_EQ(characters, c.characters) << c.typed;
  }
}

}  // namespace
}  // namespace kalendrix
