#include "calendar/day_count.hpp"

#include <cstdint>

namespace kalendrix {
namespace {

// Sums, differences and products on day counts wrap modulo 2^32 without any
// report. They are done on unsigned values, where wrapping is defined, and
// converted back (a modular conversion since C++20).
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

// Adds L[i] to `total` for i from `first` to `last`, both inclusive and both
// already cut to 16 bits; no pass when `first` exceeds `last`. Months outside
// the table read 0, so only the part of the range inside 0..12 can change
// the total and the rest is not walked.
std::int32_t AddMonthLengths(const MonthLengths& lengths, std::int32_t total,
                             std::int32_t first, std::int32_t last) {
  const std::int32_t from = first < 0 ? 0 : first;
  const std::int32_t to = last > 12 ? 12 : last;
  for (std::int32_t i = from; i <= to; ++i) {
    total = Add(total, MonthLength(lengths, i));
  }
  return total;
}

// Adds 1 to `total` for every leap year from `first` to `last` (16-bit
// bounds, inclusive). The counter is wider than 16 bits so that a limit of
// 32767 ends the loop instead of wrapping the counter; at most 65536 passes.
std::int32_t AddRemainingLeapYears(std::int32_t total, std::int32_t first,
                                   std::int32_t last) {
  for (std::int32_t i = first; i <= last; ++i) {
    if (IsLeapYear16(static_cast<std::int16_t>(i))) total = Add(total, 1);
  }
  return total;
}

// Case A: the years differ.
std::int32_t CountAcrossYears(const MonthLengths& lengths,
                              const CalendarDate& start,
                              const CalendarDate& end) {
  // The days of the starting month after the starting day.
  std::int32_t total = Subtract(MonthLength(lengths, start.month), start.day);
  // The later months of the starting year.
  if (start.month != 12) {
    total = AddMonthLengths(lengths, total, Cut16(Add(start.month, 1)), 12);
  }
  // The whole years between, at 365 days each.
  const std::int32_t year_difference = Subtract(end.year, start.year);
  if (year_difference != 1) {
    total = Subtract(Add(Multiply(year_difference, 365), total), 365);
  }
  // The earlier months of the ending year.
  if (end.month != 1) {
    total = AddMonthLengths(lengths, total, 1, Cut16(Subtract(end.month, 1)));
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
std::int32_t CountAcrossMonths(const MonthLengths& lengths,
                               const CalendarDate& start,
                               const CalendarDate& end) {
  std::int32_t total = Subtract(MonthLength(lengths, start.month), start.day);
  // The months between; a reversed pair sums none, since the start of the
  // range then exceeds its limit.
  if (Subtract(end.month, start.month) != 1) {
    total = AddMonthLengths(lengths, total, Cut16(Add(start.month, 1)),
                            Cut16(Subtract(end.month, 1)));
  }
  total = Add(end.day, total);
  if (IsLeapYear(start.year) && start.month < 3 && end.month > 2) {
    total = Add(total, 1);
  }
  return total;
}

}  // namespace

std::int32_t CountElapsedDays(const MonthLengths& lengths,
                              const CalendarDate& start,
                              const CalendarDate& end) {
  if (start.year != end.year) return CountAcrossYears(lengths, start, end);
  if (start.month != end.month) return CountAcrossMonths(lengths, start, end);
  // Case C: one month.
  return Subtract(end.day, start.day);
}

}  // namespace kalendrix
