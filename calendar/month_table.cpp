#include "calendar/month_table.hpp"

#include <charconv>
#include <cstddef>
#include <string_view>

namespace kalendrix {
namespace {

// The twelve month lengths, January first, as the program stores them.
constexpr std::string_view kMonthLengthText =
    " 31,28,31,30,31,30,31,31,30,31,30,31";

}  // namespace

void FillMonthLengths(MonthLengths& lengths) {
  lengths[0] = 0;
  const char* position = kMonthLengthText.data();
  const char* const end = position + kMonthLengthText.size();
  for (std::size_t month = 1; month <= 12; ++month) {
    while (position != end && *position == ' ') ++position;
    std::int16_t value = 0;
    // The stored text is fixed and holds twelve well-formed items, so every
    // read succeeds; the result pointer lands on the comma or the end.
    position = std::from_chars(position, end, value).ptr;
    lengths[month] = value;
    if (position != end && *position == ',') ++position;
  }
}

MonthSums::MonthSums(const MonthLengths& lengths) : lengths_(lengths) {
  for (std::size_t month = 0; month < lengths.size(); ++month) {
    sums_[month + 1] = sums_[month] + lengths[month];
  }
}

}  // namespace kalendrix
