// The character a web page shows for a cell's byte: the glyph of the
// program's code page, and a blank for 0, which has none.
#pragma once

#include <cstdint>

#include "platform/kit/cp437.hpp"

namespace kalendrix {

inline char32_t PageGlyph(std::uint8_t byte) {
  const char32_t code = Cp437ToUnicode(byte);
  return code == 0 ? U' ' : code;
}

}  // namespace kalendrix
