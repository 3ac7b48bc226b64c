// How GoogleTest shows a keystroke in a failure: the PC way, scan code and
// character code in hex ("1C/0D" for Enter).
#pragma once

#include <cstdio>
#include <ostream>

#include "platform/platform.hpp"

namespace kalendrix {

inline void PrintTo(const Keystroke& key, std::ostream* out) {
  char text[8];
  std::snprintf(text, sizeof text, "%02X/%02X", key.scan, key.character);
  *out << text;
}

}  // namespace kalendrix
