// The character set the terminal shows and types, as the locale names it:
// UTF-8, ISO 8859-1 or -15 (one byte a character), or plain ASCII. The
// locale is read from the environment alone (LC_ALL, then LC_CTYPE, then
// LANG), so that no locale files are needed. In the 8-bit sets each code
// page 437 glyph is written as its byte where the set has it and as an
// ASCII stand-in otherwise; no glyph is ever written as a byte 0x80-0x9F,
// which such terminals take as a control.
#pragma once

#include <cstdint>
#include <string_view>

namespace kalendrix {

enum class TerminalCharset : std::uint8_t { kUtf8, kLatin1, kLatin9, kAscii };

// The set of the locale whose variables have these values (empty: unset).
// The first one set counts. With none set at all, as with "C" and
// "POSIX", the set is ASCII: a terminal started without a locale shows
// bytes of one character each (xterm then takes UTF-8 bytes as three
// characters, some of them controls).
TerminalCharset CharsetOfLocale(std::string_view lc_all,
                                std::string_view lc_ctype,
                                std::string_view lang);

// The bytes that show the code page 437 byte `byte` in `charset`: never a
// control, and one byte in the 8-bit sets. Cells of 0 and 255 show a blank.
std::string_view GlyphIn(TerminalCharset charset, std::uint8_t byte);

// The code point of the byte 0xA0-0xFF typed in an 8-bit set; 0 for a
// byte that is no character there (0x80-0x9F) or in another set.
char32_t TypedCodePoint(TerminalCharset charset, std::uint8_t byte);

}  // namespace kalendrix
