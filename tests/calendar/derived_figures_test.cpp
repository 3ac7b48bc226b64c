#include "calendar/derived_figures.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <limits>
#include <thread>
#include <vector>

namespace kalendrix {
namespace {

constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();

TEST(DerivedFiguresTest, YearsAreThousandthsOfTheScaledSpan) {
  struct Case {
    std::int32_t days;
    double years;
  };
  const Case cases[] = {
      {0, 0.0},
      {1, 0.003},
      {-1, -0.003},
      {30, 0.082},
      {424, 1.161},
      {365, 0.999},
      {366, 1.002},
      {36525, 100.0},
      {730500, 1999.999},
      {26, 0.071},
      {3105, 8.501},
      {-730500, -1999.999},
      {kMax, 5879487.997},
      {kMin, -5879488.0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(YearsFigure(c.days), c.years) << "T = " << c.days;
  }
}

#if LDBL_MANT_DIG == 64
// The figure is defined by the 64-bit significand evaluation; where long
// double has one, compare with it directly: floor(T * c + 0.5) in extended
// precision, divided by 1000 in extended precision, then rounded to double.
TEST(DerivedFiguresTest, YearsMatchTheExtendedPrecisionEvaluation) {
  const long double factor = 2.73785f;
  auto check = [&](std::int32_t days) {
    const long double k =
        std::floor(static_cast<long double>(days) * factor + 0.5L);
    const auto expected = static_cast<double>(k / 1000.0L);
    ASSERT_EQ(YearsFigure(days), expected) << "T = " << days;
  };
  for (std::int64_t days = -3000000; days <= 3000000; ++days) {
    check(static_cast<std::int32_t>(days));
  }
  for (std::int64_t days = kMin; days <= kMax; days += 4099) {
    check(static_cast<std::int32_t>(days));
  }
  check(kMin);
  check(kMax);
}
#endif

TEST(DerivedFiguresTest, HoursWrapAround32Bits) {
  struct Case {
    std::int32_t days;
    std::int32_t hours;
  };
  const Case cases[] = {
      {0, 0},
      {1, 24},
      {-1, -24},
      {30, 720},
      {424, 10176},
      {89478485, 2147483640},
      {89478486, -2147483632},
      {-89478486, 2147483632},
      {kMax, -24},
      {kMin, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(HoursFigure(c.days), c.hours) << "T = " << c.days;
  }
}

// Whether `quotient` is T / 7 rounded to the nearest single, ties to even:
// T / 7 must lie between the midpoints to the neighbouring singles, so 7 T
// between 3.5 times the sums of neighbours. Those sums have 25 significant
// bits and the products 28, so every value compared here is exact in double.
bool IsNearestSingleOfSeventh(std::int32_t days, float quotient) {
  if (days == 0) return quotient == 0.0f;
  if (!std::isfinite(quotient) || quotient == 0.0f) return false;
  const auto bits = std::bit_cast<std::uint32_t>(quotient);
  const double here = quotient;
  const double larger = std::bit_cast<float>(bits + 1);
  const double smaller = std::bit_cast<float>(bits - 1);
  const double bound_a = 3.5 * (here + larger);
  const double bound_b = 3.5 * (here + smaller);
  const double low = std::min(bound_a, bound_b);
  const double high = std::max(bound_a, bound_b);
  const double t = days;
  if (t < low || t > high) return false;
  return (t != low && t != high) || (bits & 1u) == 0;
}

// Every 32-bit span, split over a few threads to keep the run short. Each
// part first counts its wrong quotients in a loop without early exit, then
// finds the first one only when there is one.
TEST(DerivedFiguresTest, WeekQuotientIsTheNearestSingleForEvery32BitSpan) {
  constexpr int kParts = 16;
  constexpr std::int64_t kPartSize = (std::int64_t{1} << 32) / kParts;
  std::array<std::int64_t, kParts> wrong{};
  std::vector<std::thread> workers;
  for (int part = 0; part < kParts; ++part) {
    workers.emplace_back([part, &wrong] {
      const std::int64_t begin = kMin + kPartSize * part;
      std::int64_t count = 0;
      for (std::int64_t days = begin; days < begin + kPartSize; ++days) {
        const auto t = static_cast<std::int32_t>(days);
        count += IsNearestSingleOfSeventh(t, ComputeWeekQuotient(t)) ? 0 : 1;
      }
      wrong[part] = count;
    });
  }
  for (std::thread& worker : workers) worker.join();
  for (int part = 0; part < kParts; ++part) {
    if (wrong[part] == 0) continue;
    const std::int64_t begin = kMin + kPartSize * part;
    for (std::int64_t days = begin; days < begin + kPartSize; ++days) {
      const auto t = static_cast<std::int32_t>(days);
      if (!IsNearestSingleOfSeventh(t, ComputeWeekQuotient(t))) {
        ADD_FAILURE() << wrong[part] << " wrong quotients from T = " << t
                      << ", which gives " << ComputeWeekQuotient(t);
        break;
      }
    }
  }
}

TEST(DerivedFiguresTest, NearestSingleCheckRejectsAWrongNeighbour) {
  // 3 / 7 in binary is 0.011011...: the nearest single rounds up at the cut.
  const float right = 3.0f / 7.0f;
  EXPECT_TRUE(IsNearestSingleOfSeventh(3, right));
  EXPECT_FALSE(IsNearestSingleOfSeventh(3, std::nextafter(right, 0.0f)));
  EXPECT_FALSE(IsNearestSingleOfSeventh(3, std::nextafter(right, 1.0f)));
  // 7 * (2^24 + 1) / 7 lies halfway between two singles; ties go to even.
  const std::int32_t tie = 7 * ((1 << 24) + 1);
  EXPECT_TRUE(IsNearestSingleOfSeventh(tie, 16777216.0f));
  EXPECT_FALSE(IsNearestSingleOfSeventh(tie, 16777218.0f));
}

TEST(DerivedFiguresTest, WeekdayCountOfListedSpans) {
  struct Case {
    std::int32_t days;
    float count;
  };
  const Case cases[] = {
      {0, 7},        {1, 6},         {-1, 1},   {30, 5},   {424, 3},
      {365, 6},      {7, 7},         {14, 7},   {-7, 7},   {10, 4},
      {14680065, 5}, {-14680065, 2}, {kMax, 7}, {kMin, 7},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(WeekdayCount(c.days, ComputeWeekQuotient(c.days)), c.count)
        << "T = " << c.days;
  }
}

// The count as the float steps define it, from the single quotient.
float WeekdayCountByFloatSteps(float week_quotient) {
  const double w = week_quotient;
  return static_cast<float>(std::floor((1.0 - w + std::floor(w)) * 7.0 + 0.5));
}

TEST(DerivedFiguresTest, WeekdayCountCountsForwardToTheStartingWeekday) {
  // Over the whole span where the count is taken from whole numbers, it is
  // what the float steps give, and one past it the float steps take over.
  for (std::int32_t days = -kWholeWeekdaySpan - 64;
       days <= kWholeWeekdaySpan + 64; ++days) {
    const float quotient = ComputeWeekQuotient(days);
    const std::int32_t remainder = ((days % 7) + 7) % 7;
    const float count = WeekdayCount(days, quotient);
    ASSERT_EQ(count, WeekdayCountByFloatSteps(quotient)) << "T = " << days;
    if (days >= -kWholeWeekdaySpan && days <= kWholeWeekdaySpan) {
      ASSERT_EQ(count, static_cast<float>(7 - remainder)) << "T = " << days;
    }
  }
}

}  // namespace
}  // namespace kalendrix
