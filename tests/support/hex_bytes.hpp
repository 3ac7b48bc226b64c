// Bytes as spaced hexadecimal pairs ("1B 5B 41"), so that a failing key test
// names the terminal bytes it fed.
#pragma once

#include <string>
#include <string_view>

namespace kalendrix {

inline std::string Hex(std::string_view bytes) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string out;
  for (const unsigned char b : bytes) {
    if (!out.empty()) out += ' ';
    out += kDigits[b >> 4];
    out += kDigits[b & 15];
  }
  return out;
}

}  // namespace kalendrix
