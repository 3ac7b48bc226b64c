#include "calendar/month_table.hpp"

#include <charconv>
#include <cmath>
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

std::int32_t MonthLength(const MonthLengths& lengths, std::int32_t month) {
  // Only the low 16 bits of the month select the entry. The table has no
  // entry outside 0..12; such a month reads 0 like the unused entry 0, so a
  // nonsense month adds nothing to a count instead of reading past the table.
  const auto index = static_cast<std::int16_t>(month);
  if (index < 0 || index > 12) return 0;
  return lengths[static_cast<std::size_t>(index)];
}

bool IsLeapYear(std::int32_t year) { return year % 4 == 0; }

bool IsLeapYear16(std::int16_t year) {
  const double quarter = static_cast<double>(year) / 4.0;
  return quarter == std::floor(quarter);
}

}  // namespace kalendrix
