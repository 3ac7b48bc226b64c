// The PC's character set, code page 437, as the terminal shows it: every
// byte of display memory has a glyph, the control codes 1 to 31 and 127
// included, and typed Unicode characters are mapped back onto those bytes.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace kalendrix {

// The UTF-8 text the terminal shows for a cell holding `byte`. Cells of 0 and
// 255 show as a blank (one space); no result holds a control character, so a
// cell can never act on the terminal.
std::string_view Cp437Glyph(std::uint8_t byte);

// The code point of the byte's glyph: U+263A for 1, U+2302 for 127, U+00A0
// (no-break space) for 255. The byte 0 has no glyph of its own and gives
// U+0000.
char32_t Cp437ToUnicode(std::uint8_t byte);

// The byte whose glyph is `c`; nothing when the code page lacks it. The
// inverse of Cp437ToUnicode for every byte (U+0000 gives 0), plus a few look-
// alike letters that keyboards produce (Greek beta, mu and the ohm sign).
// The code points of the C0 controls 1 to 31 and of DEL have no byte: their
// bytes show other glyphs.
std::optional<std::uint8_t> UnicodeToCp437(char32_t c);

}  // namespace kalendrix
