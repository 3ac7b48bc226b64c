// The conversion of one item of a typed date line into a signed 32-bit
// integer: decimal numbers (blanks inside ignored, with point, exponent and
// rounding to the nearest whole number), hexadecimal and octal numbers, and
// the type suffixes that restrict them.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "runtime/messages.hpp"

namespace kalendrix {

// What one item gave: its value and the position of the first character
// after the item and the blanks behind it.
struct ConvertedItem {
  std::int32_t value = 0;
  std::size_t next = 0;
};

// Reads one item of `text` from `position` (the text ends at text.size() as
// if a 0 byte followed it), skips the blanks behind it and gives the value
// and the position reached. The item ends at the first character that cannot
// continue it; that character is left for the caller to judge. Text that is
// no number gives 0 and leaves the position on its first character.
//
// Raises message::kOverflow for a value outside the 32-bit range (or beyond
// the largest double), and message::kTypeMismatch for a "%" or "&" suffix
// that the number does not satisfy, through errors.FatalError, which never
// returns.
ConvertedItem ConvertInt32Item(std::string_view text, std::size_t position,
                               ErrorRaiser& errors);

// A line of three items that are digits alone, at most nine each, between
// two commas, with nothing else in it ("12,31,1999"): their values, which
// are what ConvertInt32Item gives for each; false, with `values` as they
// were, for any other line. Such a line needs none of the number forms
// above and raises no error, and most typed lines are one.
bool ConvertDigitItems(std::string_view text,
                       std::array<std::int32_t, 3>& values);

}  // namespace kalendrix
