#include "calendar/derived_figures.hpp"

#include <cmath>
#include <cstdint>

namespace kalendrix {
namespace {

// 2.73785 as the nearest single, 11483375 / 2^22, and half of that
// denominator, which adds the 0.5 before the floor.
constexpr std::int64_t kYearsFactorNumerator = 11483375;
constexpr int kYearsFactorShift = 22;
constexpr std::int64_t kHalf = std::int64_t{1} << (kYearsFactorShift - 1);

}  // namespace

double YearsFigure(std::int32_t elapsed_days) {
  // T * c + 0.5 is exact in the 64-bit significand the figure is defined in,
  // so its floor is an exact integer floor division by 2^22: |T * 11483375|
  // stays below 2^55, and the right shift of a negative value rounds toward
  // minus infinity.
  const std::int64_t scaled = elapsed_days * kYearsFactorNumerator + kHalf;
  const std::int64_t thousandths = scaled >> kYearsFactorShift;
  // |k| < 2^33 converts exactly, and one division rounds correctly, which is
  // the double that the extended division rounded to double gives as well.
  return static_cast<double>(thousandths) / 1000.0;
}

std::int32_t HoursFigure(std::int32_t elapsed_days) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(elapsed_days) *
                                   24u);
}

float ComputeWeekQuotient(std::int32_t elapsed_days) {
  // The double quotient is T / 7 correctly rounded to 53 bits. Rounding it
  // again to a single gives the correctly rounded single unless the double
  // lands exactly on a midpoint between two singles while T / 7 does not,
  // which needs the 28 bits of T / 7 after the single's rounding bit to be
  // all zeros or all ones. When 7 divides T the quotient is an integer below
  // 2^29, exact in double, so there is only one rounding. Otherwise the
  // fraction of T / 7 repeats one of the 3-bit patterns 001, 010, 011, 100,
  // 101, 110, never constant over three bits; and since the integer part has
  // at most 29 bits, at least 24 of those 28 bits lie in the fraction. So the
  // two roundings agree with one for every 32-bit T.
  return static_cast<float>(static_cast<double>(elapsed_days) / 7.0);
}

float WeekdayCount(std::int32_t elapsed_days, float week_quotient) {
  // While W holds the fraction of T / 7 exactly the steps below give the
  // count forward to the next multiple of 7, which whole numbers give at once.
  if (elapsed_days >= -kWholeWeekdaySpan && elapsed_days <= kWholeWeekdaySpan) {
    std::int32_t remainder = elapsed_days % 7;
    if (remainder < 0) remainder += 7;
    return static_cast<float>(7 - remainder);
  }
  // W has a 24-bit significand, so each step below is exact in double.
  const double w = week_quotient;
  const double fraction_left = 1.0 - w + std::floor(w);
  return static_cast<float>(std::floor(fraction_left * 7.0 + 0.5));
}

}  // namespace kalendrix
