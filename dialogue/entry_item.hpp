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

// Splits `text` at commas into three items and converts each into `values`,
// in their order, as ConvertInt32Item does; an item's error is raised
// through `errors` and the items after it are not looked at. Gives false
// for a line that does not split into three items. The items of most lines
// are digits alone, which take ConvertInt32Item's first test only.
bool ConvertEntryItems(std::string_view text, ErrorRaiser& errors,
                       std::array<std::int32_t, 3>& values);

}  // namespace kalendrix
