#include "platform/terminal/terminal_charset.hpp"

#include <array>
#include <cctype>
#include <string>

#include "platform/kit/cp437.hpp"

namespace kalendrix {
namespace {

// An ASCII look-alike for every byte of code page 437, for the glyphs that
// a terminal's set lacks: letters without their accents, box drawing as
// '+', '-', '|' and '=', shades and blocks as '#'.
constexpr std::string_view kStandIns =
    " oo*****#o#mf***"
    "><|!PS-|^v><L-^v"
    " !\"#$%&'()*+,-./0123456789:;<=>?"
    "@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_"
    "`abcdefghijklmnopqrstuvwxyz{|}~^"
    "CueaaaaceeeiiiAA"
    "EaAooouuyOUcLYPf"
    "aiounNao?--%%!<>"
    "###|++++++|+++++"
    "++++-++++++++=++"
    "+++++++++++#####"
    "aBGpSsutFOOd8fen"
    "=+><||/~o..vn2# ";
static_assert(kStandIns.size() == 256);

// The positions where ISO 8859-15 holds other characters than -1.
constexpr struct {
  std::uint8_t byte;
  char32_t code;
} kLatin9Changes[] = {{0xA4, 0x20AC}, {0xA6, 0x0160}, {0xA8, 0x0161},
                      {0xB4, 0x017D}, {0xB8, 0x017E}, {0xBC, 0x0152},
                      {0xBD, 0x0153}, {0xBE, 0x0178}};

bool Latin9Changed(std::uint8_t byte) {
  for (const auto& change : kLatin9Changes) {
    if (change.byte == byte) return true;
  }
  return false;
}

// One byte a glyph, for the 8-bit sets and ASCII.
struct ByteGlyphs {
  std::array<char, 256> bytes{};
};

ByteGlyphs MakeByteGlyphs(TerminalCharset charset) {
  ByteGlyphs glyphs;
  for (int b = 0; b < 256; ++b) {
    const auto byte = static_cast<std::uint8_t>(b);
    const char32_t code = Cp437ToUnicode(byte);
    char glyph = kStandIns[byte];
    const bool in_latin = code >= 0xA0 && code <= 0xFF &&
                          (charset != TerminalCharset::kLatin9 ||
                           !Latin9Changed(static_cast<std::uint8_t>(code)));
    // The no-break space of byte 255 shows as a blank, as in UTF-8.
    if (charset != TerminalCharset::kAscii && in_latin && code != 0xA0) {
      glyph = static_cast<char>(code);
    }
    glyphs.bytes[byte] = glyph;
  }
  return glyphs;
}

const ByteGlyphs& GlyphsOf(TerminalCharset charset) {
  static const ByteGlyphs latin1 = MakeByteGlyphs(TerminalCharset::kLatin1);
  static const ByteGlyphs latin9 = MakeByteGlyphs(TerminalCharset::kLatin9);
  static const ByteGlyphs ascii = MakeByteGlyphs(TerminalCharset::kAscii);
  switch (charset) {
    case TerminalCharset::kLatin1:
      return latin1;
    case TerminalCharset::kLatin9:
      return latin9;
    default:
      return ascii;
  }
}

// The name of the set in a locale's name ("en_US.ISO-8859-1@euro"),
// lower case and without '-' and '_'.
std::string CodesetOf(std::string_view locale) {
  const std::size_t dot = locale.find('.');
  if (dot == std::string_view::npos) return {};
  std::string_view codeset = locale.substr(dot + 1);
  codeset = codeset.substr(0, codeset.find('@'));
  std::string name;
  for (const char c : codeset) {
    if (c == '-' || c == '_') continue;
    name.push_back(
        static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
  }
  return name;
}

}  // namespace

TerminalCharset CharsetOfLocale(std::string_view lc_all,
                                std::string_view lc_ctype,
                                std::string_view lang) {
  std::string_view locale = lc_all;
  if (locale.empty()) locale = lc_ctype;
  if (locale.empty()) locale = lang;
  if (locale.empty()) return TerminalCharset::kAscii;
  const std::string codeset = CodesetOf(locale);
  if (codeset == "utf8") return TerminalCharset::kUtf8;
  if (codeset == "iso88591" || codeset == "latin1") {
    return TerminalCharset::kLatin1;
  }
  if (codeset == "iso885915" || codeset == "latin9") {
    return TerminalCharset::kLatin9;
  }
  return TerminalCharset::kAscii;
}

std::string_view GlyphIn(TerminalCharset charset, std::uint8_t byte) {
  if (charset == TerminalCharset::kUtf8) return Cp437Glyph(byte);
  return std::string_view(&GlyphsOf(charset).bytes[byte], 1);
}

char32_t TypedCodePoint(TerminalCharset charset, std::uint8_t byte) {
  if (byte < 0xA0) return 0;
  if (charset == TerminalCharset::kLatin1) return byte;
  if (charset != TerminalCharset::kLatin9) return 0;
  for (const auto& change : kLatin9Changes) {
    if (change.byte == byte) return change.code;
  }
  return byte;
}

}  // namespace kalendrix
