// The figures shown beside the day count: the span in years and in hours,
// and the weekday count of the weekday hint.
#pragma once

#include <cstdint>

namespace kalendrix {

// The span in years rounded to three decimals: k / 1000 as the nearest
// double, with k = floor(T * 2.73785 + 0.5) and 2.73785 taken as its nearest
// single, 11483375 / 2^22.
double YearsFigure(std::int32_t elapsed_days);

// The span in hours, T * 24, wrapping modulo 2^32.
std::int32_t HoursFigure(std::int32_t elapsed_days);

// T / 7 rounded to the nearest single, ties to even.
float ComputeWeekQuotient(std::int32_t elapsed_days);

// The number of weekdays to count forward from the ending date's weekday to
// reach the starting date's, from T and W = ComputeWeekQuotient(T):
// floor((1 - W + floor(W)) * 7 + 0.5). While W holds the fraction of T / 7
// exactly (|T| <= kWholeWeekdaySpan) this is 7 - (T mod 7) with a floor
// modulo, a whole number from 1 to 7, and it is worked out as that.
inline constexpr std::int32_t kWholeWeekdaySpan = 14680064;
float WeekdayCount(std::int32_t elapsed_days, float week_quotient);

}  // namespace kalendrix
