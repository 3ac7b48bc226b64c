/*
 * Checks the translation between code page 437 bytes, Unicode code points and UTF-8 glyphs in both
 * directions. Glyph text is decoded to code points so that it can be compared with the byte's own
 * code point, and code points are turned back into bytes. The tests share no state. Bytes 0 and
 * 255 need separate checks, as both show a space that is not their code point.
 */
#include "platform/cp437.hpp"

#include <gtest/gtest.h>

#include <string>

namespace kalendrix {
namespace {

// Decodes a well-formed UTF-8 text into code points (the glyphs are known
// to be short, so no validation beyond the lead byte).
std::u32string DecodeUtf8(std::string_view text) {
  std::u32string out;
  for (std::size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    const std::size_t length = lead < 0x80   ? 1
                               : lead < 0xE0 ? 2
                               : lead < 0xF0 ? 3
                                             : 4;
    // Keeps the payload bits of the lead byte: for E2 98 BA the mask is 0x0F, leaving 2, and the
    // two steps below give 0x98 and then 0x263A. A single byte skips the mask, which would turn
    // 'A' (0x41) into 1.
    char32_t c = length == 1 ? lead : lead & (0x7F >> length);
    for (std::size_t k = 1; k < length && i + k < text.size(); ++k) {
      c = (c << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
    }
    out.push_back(c);
    i += length;
  }
  return out;
}

TEST(Cp437Test, EveryGlyphIsOneVisibleCharacterOfItsByte) {
  for (int byte = 1; byte <= 254; ++byte) {
    SCOPED_TRACE(byte);
    const auto b = static_cast<std::uint8_t>(byte);
    const std::u32string glyph = DecodeUtf8(Cp437Glyph(b));
    ASSERT_EQ(glyph.size(), 1u);
    EXPECT_EQ(glyph[0], Cp437ToUnicode(b));
  }
}

TEST(Cp437Test, NoGlyphHoldsAControlCharacter) {
  // An int, since a std::uint8_t would wrap from 255 to 0 and never end the loop.
  for (int byte = 0; byte <= 255; ++byte) {
    SCOPED_TRACE(byte);
    for (char32_t c : DecodeUtf8(Cp437Glyph(static_cast<std::uint8_t>(byte)))) {
      EXPECT_GE(c, U' ');
      EXPECT_NE(c, U'\x7F');
      EXPECT_FALSE(c >= 0x80 && c <= 0x9F);
    }
  }
}

TEST(Cp437Test, ZeroAndTwoFiftyFiveShowAsBlanks) {
  EXPECT_EQ(Cp437Glyph(0), " ");
  EXPECT_EQ(Cp437Glyph(255), " ");
  EXPECT_EQ(Cp437ToUnicode(0), U'\0');
  EXPECT_EQ(Cp437ToUnicode(255), U'\u00A0');
}

// This can hold only while no two bytes share a code point.
TEST(Cp437Test, EveryByteRoundTrips) {
  for (int byte = 0; byte <= 255; ++byte) {
    SCOPED_TRACE(byte);
    const auto b = static_cast<std::uint8_t>(byte);
    EXPECT_EQ(UnicodeToCp437(Cp437ToUnicode(b)), b);
  }
}

TEST(Cp437Test, KnownGlyphs) {
  struct Case {
    std::uint8_t byte;
    char32_t code_point;
    std::string_view utf8;
  };
  const Case cases[] = {
      {0x01, U'\u263A', "\u263A"}, {0x0D, U'\u266A', "\u266A"},
      {0x1B, U'\u2190', "\u2190"}, {'A', U'A', "A"},
      {0x7F, U'\u2302', "\u2302"}, {0x82, U'\u00E9', "\u00E9"},
      {0x9E, U'\u20A7', "\u20A7"}, {0xA4, U'\u00F1', "\u00F1"},
      {0xB3, U'\u2502', "\u2502"}, {0xC9, U'\u2554', "\u2554"},
      {0xDB, U'\u2588', "\u2588"}, {0xE1, U'\u00DF', "\u00DF"},
      {0xE6, U'\u00B5', "\u00B5"}, {0xFE, U'\u25A0', "\u25A0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.byte);
    EXPECT_EQ(Cp437ToUnicode(c.byte), c.code_point);
    EXPECT_EQ(Cp437Glyph(c.byte), c.utf8);
  }
}

TEST(Cp437Test, CharactersOutsideTheCodePageHaveNoByte) {
  // Control code points have no byte even where a byte has the same value: 0x1B shows U+2190, and
  // that arrow leads back to it.
  const char32_t missing[] = {U'\u20AC', U'\u00F8',    U'\u0100', U'\U0001F600',
                              U'\x01',   U'\x1B',      U'\x7F',   U'\x9B',
                              U'\uFFFD', U'\U0010FFFF'};
  for (char32_t c : missing) {
    SCOPED_TRACE(static_cast<std::uint32_t>(c));
    EXPECT_EQ(UnicodeToCp437(c), std::nullopt);
  }
}

// These go one way: beta gives 0xE1, but 0xE1 gives U+00DF.
TEST(Cp437Test, LookAlikeLettersMapToTheirGlyphs) {
  EXPECT_EQ(UnicodeToCp437(U'\u03B2'), 0xE1);  // beta as sharp s
  EXPECT_EQ(UnicodeToCp437(U'\u03BC'), 0xE6);  // mu as micro sign
  EXPECT_EQ(UnicodeToCp437(U'\u2126'), 0xEA);  // ohm as omega
}

}  // namespace
}  // namespace kalendrix
