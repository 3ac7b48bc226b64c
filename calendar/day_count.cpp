#include "calendar/day_count.hpp"

#include <cstdint>

namespace kalendrix {
namespace {

// Sums, differences and products on day counts wrap modulo 2^32 without any
// report. They are done on unsigned values, where wrapping is defined, and
// converted back (a modular conversion since C++20). A run of months added
// at once thus gives what its months added one by one give.
std::int32_t Add(std::int32_t a, std::int32_t b) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) +
                                   static_cast<std::uint32_t>(b));
}

std::int32_t Subtract(std::int32_t a, std::int32_t b) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) -
                                   static_cast<std::uint32_t>(b));
}

std::int32_t Multiply(std::int32_t a, std::int32_t b) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) *
                                   static_cast<std::uint32_t>(b));
}

// Loop counters are 16 bits wide: a bound computed in 32 bits keeps only its
// low 16 bits, read as signed.
std::int32_t Cut16(std::int32_t value) {
  return static_cast<std::int16_t>(value);
}

// Adds 1 to `total` for every leap year from `first` to `last` (16-bit
// bounds, inclusive), all at once: a run of ones added together gives what
// they give added one by one.
std::int32_t AddRemainingLeapYears(std::int32_t total, std::int32_t first,
                                   std::int32_t last) {
  return Add(total, LeapYears16(first, last));
}

// Case A: the years differ.
std::int32_t CountAcrossYears(const MonthSums& months,
                              const CalendarDate& start,
                              const CalendarDate& end) {
  // The days of the starting month after the starting day.
  std::int32_t total = Subtract(months.Length(start.month), start.day);
  // The later months of the starting year.
  if (start.month != 12) {
    total = Add(total, months.Run(Cut16(Add(start.month, 1)), 12));
  }
  // The whole years between, at 365 days each.
  const std::int32_t year_difference = Subtract(end.year, start.year);
  if (year_difference != 1) {
    total = Subtract(Add(Multiply(year_difference, 365), total), 365);
  }
  // The earlier months of the ending year.
  if (end.month != 1) {
    total = Add(total, months.Run(1, Cut16(Subtract(end.month, 1))));
  }
  total = Add(end.day, total);
  // The 29th of February of the starting and of the ending year.
  if (IsLeapYear(start.year) && start.month < 3) total = Add(total, 1);
  if (IsLeapYear(end.year) && end.month > 2) total = Add(total, 1);
  // The leap years strictly between: one per whole group of four years, then
  // the at most three years left before the ending year one by one.
  if (year_difference >= 2) {
    // The groups are the floor of (year_difference - 1) / 4 in floating
    // point; year_difference - 1 is at least 1 here, where that quotient is
    // the integer one.
    const std::int32_t group_count = Subtract(year_difference, 1) / 4;
    total = Add(group_count, total);
    const std::int32_t first =
        Add(Add(Multiply(group_count, 4), start.year), 1);
    total = AddRemainingLeapYears(total, Cut16(first),
                                  Cut16(Subtract(end.year, 1)));
  }
  return total;
}

// Case B: one year, different months.
std::int32_t CountAcrossMonths(const MonthSums& months,
                               const CalendarDate& start,
                               const CalendarDate& end) {
  std::int32_t total = Subtract(months.Length(start.month), start.day);
  // The months between; a reversed pair sums none, since the start of the
  // range then exceeds its limit.
  if (Subtract(end.month, start.month) != 1) {
    total = Add(total, months.Run(Cut16(Add(start.month, 1)),
                                  Cut16(Subtract(end.month, 1))));
  }
  total = Add(end.day, total);
  if (IsLeapYear(start.year) && start.month < 3 && end.month > 2) {
    total = Add(total, 1);
  }
  return total;
}

}  // namespace

std::int32_t CountElapsedDays(const MonthSums& months,
                              const CalendarDate& start,
                              const CalendarDate& end) {
  if (start.year != end.year) return CountAcrossYears(months, start, end);
  if (start.month != end.month) return CountAcrossMonths(months, start, end);
  // Case C: one month.
  return Subtract(end.day, start.day);
}

}  // namespace kalendrix
