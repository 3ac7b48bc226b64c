// The elapsed-day count between two dates as typed: no field is checked
// against the calendar and a reversed pair is not reordered.
#pragma once

#include <cstdint>

#include "calendar/month_table.hpp"

namespace kalendrix {

// A date exactly as entered: month, day and year.
struct CalendarDate {
  std::int32_t month = 0;
  std::int32_t day = 0;
  std::int32_t year = 0;
};

// The days from `start` to `end`. For real dates with `start` not after
// `end` this is the difference of their day numbers in a calendar with a leap
// day in every year divisible by 4. For any other input it is what the same
// steps give in wrapping signed 32-bit arithmetic; it never fails.
std::int32_t CountElapsedDays(const MonthSums& months,
                              const CalendarDate& start,
                              const CalendarDate& end);

}  // namespace kalendrix
