// The calendar as the calculator knows it: the lengths of the months of a
// common year and the every-fourth-year leap rule, with no century rule.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace kalendrix {

// Entry 0 holds 0; entries 1..12 the month lengths of a common year.
// February is always 28: the day count adds the leap day where it falls.
using MonthLengths = std::array<std::int16_t, 13>;

// Fills entries 1..12 by reading the twelve items of the stored month text
// in order, each as a signed 16-bit integer. Entry 0 is set to 0, the value
// it holds from the start of the run anyway.
void FillMonthLengths(MonthLengths& lengths);

// L[m]: the entry for month number `month`. The index is the low 16 bits of
// `month` read as a signed 16-bit number. A month outside 0..12 has no entry
// in the table and reads 0, as month 0 does. The entry is sign-extended.
inline std::int32_t MonthLength(const MonthLengths& lengths,
                                std::int32_t month) {
  // The table has no entry outside 0..12; such a month reads 0 like the
  // unused entry 0, so a nonsense month adds nothing to a count instead of
  // reading past the table.
  const auto index = static_cast<std::int16_t>(month);
  if (index < 0 || index > 12) return 0;
  return lengths[static_cast<std::size_t>(index)];
}

// A filled month table with the running sums of its entries, so that the
// day count adds a run of months in one step instead of one per month.
class MonthSums {
 public:
  MonthSums() = default;  // the empty table, all entries 0
  explicit MonthSums(const MonthLengths& lengths);

  // L[m], as MonthLength gives it.
  std::int32_t Length(std::int32_t month) const {
    return MonthLength(lengths_, month);
  }
  // The sum of L[i] for i from `first` to `last`, both inclusive: the
  // months of the range outside 0..12 read 0, and a range whose `first`
  // exceeds its `last` sums none.
  std::int32_t Run(std::int32_t first, std::int32_t last) const {
    const std::int32_t from = first < 0 ? 0 : first;
    const std::int32_t to = last > 12 ? 12 : last;
    if (from > to) return 0;
    return sums_[static_cast<std::size_t>(to) + 1] -
           sums_[static_cast<std::size_t>(from)];
  }

 private:
  MonthLengths lengths_{};
  // sums_[m] = L[0] + ... + L[m - 1]; far from any overflow.
  std::array<std::int32_t, 14> sums_{};
};

// True when the truncating remainder of `year` by 4 is 0, so 0, -4 and 1900
// are leap years and -7 is not.
inline bool IsLeapYear(std::int32_t year) { return year % 4 == 0; }

// The same rule on a 16-bit year, as the leap-year tail of the day count
// states it: the year divided by 4 in floating point equals its floor. A
// 16-bit year divided by 4 is exact in a double, so that is the remainder
// test.
inline bool IsLeapYear16(std::int16_t year) { return year % 4 == 0; }

// The number of those 16-bit years from `first` to `last`, both inclusive
// and within the 16-bit range; none when `first` exceeds `last`. They are
// the multiples of four, counted as the difference of two quotients rounded
// down (the shift of a negative value rounds toward minus infinity).
inline std::int32_t LeapYears16(std::int32_t first, std::int32_t last) {
  if (first > last) return 0;
  return (last >> 2) - ((first - 1) >> 2);
}

}  // namespace kalendrix
