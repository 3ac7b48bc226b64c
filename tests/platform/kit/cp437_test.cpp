#include "platform/kit/cp437.hpp"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>

namespace kalendrix {
namespace {

// The code point of each byte's glyph, generated from Python's cp437 codec
// (cp437_code_points.py beside this file).
constexpr char32_t kCodePage[256] = {
#include "tests/platform/kit/cp437_code_points.inc"
};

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
    char32_t c = length == 1 ? lead : lead & (0x7F >> length);
    for (std::size_t k = 1; k < length && i + k < text.size(); ++k) {
      c = (c << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
    }
    out.push_back(c);
    i += length;
  }
  return out;
}

// Every byte's glyph, as the generated table of the code page has it; 0
// and 255 show as a plain space.
TEST(Cp437Test, EveryByteShowsTheGlyphOfTheCodePage) {
  for (int byte = 0; byte <= 255; ++byte) {
    SCOPED_TRACE(byte);
    const auto b = static_cast<std::uint8_t>(byte);
    EXPECT_EQ(Cp437ToUnicode(b), kCodePage[byte]);
    const char32_t shown = byte == 0 || byte == 255 ? U' ' : kCodePage[byte];
    EXPECT_EQ(DecodeUtf8(Cp437Glyph(b)), std::u32string(1, shown));
  }
}

TEST(Cp437Test, NoGlyphHoldsAControlCharacter) {
  for (int byte = 0; byte <= 255; ++byte) {
    SCOPED_TRACE(byte);
    for (char32_t c : DecodeUtf8(Cp437Glyph(static_cast<std::uint8_t>(byte)))) {
      EXPECT_GE(c, U' ');
      EXPECT_NE(c, U'\x7F');
      EXPECT_FALSE(c >= 0x80 && c <= 0x9F);
    }
  }
}

// Every code point, back to the byte of its glyph or to none: the table
// read backwards, with the look-alike letters, and without the code points
// of the controls 1 to 31 and 127, whose bytes show other glyphs.
TEST(Cp437Test, EveryCodePointGivesItsByteOrNone) {
  std::map<char32_t, std::uint8_t> bytes = {
      {U'\u03B2', 0xE1}, {U'\u03BC', 0xE6}, {U'\u2126', 0xEA}};
  for (int byte = 0; byte <= 255; ++byte) {
    bytes[kCodePage[byte]] = static_cast<std::uint8_t>(byte);
  }
  for (char32_t c = 0; c <= 0x10FFFF; ++c) {
    const auto found = bytes.find(c);
    const std::optional<std::uint8_t> expected =
        found == bytes.end() ? std::nullopt : std::optional(found->second);
    ASSERT_EQ(UnicodeToCp437(c), expected)
        << "U+" << std::hex << static_cast<std::uint32_t>(c);
  }
}

TEST(Cp437Test, LookAlikeLettersMapToTheirGlyphs) {
  EXPECT_EQ(UnicodeToCp437(U'\u03B2'), 0xE1);  // beta as sharp s
  EXPECT_EQ(UnicodeToCp437(U'\u03BC'), 0xE6);  // mu as micro sign
  EXPECT_EQ(UnicodeToCp437(U'\u2126'), 0xEA);  // ohm as omega
}

}  // namespace
}  // namespace kalendrix
