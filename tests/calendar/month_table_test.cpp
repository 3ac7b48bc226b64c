#include "calendar/month_table.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numeric>

namespace kalendrix {
namespace {

constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();

TEST(MonthTableTest, FillGivesTheCommonYear) {
  MonthLengths lengths;
  lengths.fill(-99);
  FillMonthLengths(lengths);
  const MonthLengths expected = {0,  31, 28, 31, 30, 31, 30,
                                 31, 31, 30, 31, 30, 31};
  EXPECT_EQ(lengths, expected);
  EXPECT_EQ(std::accumulate(lengths.begin(), lengths.end(), 0), 365);
}

TEST(MonthTableTest, MonthLengthLooksUpTheLow16BitsAndReadsZeroOutside) {
  MonthLengths lengths{};
  FillMonthLengths(lengths);
  struct Case {
    std::int32_t month;
    std::int32_t length;
  };
  const Case cases[] = {
      {0, 0},
      {1, 31},
      {2, 28},
      {4, 30},
      {12, 31},
      {13, 0},
      {-1, 0},
      {32767, 0},
      {-32768, 0},
      {65536, 0},
      {65537, 31},
      {65536 + 2, 28},
      {-65536 + 12, 31},
      {kMin, 0},
      {kMin + 2, 28},
      {kMax, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MonthLength(lengths, c.month), c.length) << "month " << c.month;
  }
}

TEST(MonthTableTest, MonthLengthSignExtendsTheEntry) {
  MonthLengths lengths{};
  lengths[5] = -3;
  EXPECT_EQ(MonthLength(lengths, 5), -3);
}

// A run of months is what its months give one by one, on the filled
// table and on one with extreme and negative entries, for ranges that lie
// inside, across or outside 0..12, or are reversed.
TEST(MonthTableTest, RunsAreTheSumsOfTheirMonths) {
  MonthLengths filled{};
  FillMonthLengths(filled);
  MonthLengths extreme{};
  for (std::size_t m = 1; m < extreme.size(); ++m) {
    extreme[m] = static_cast<std::int16_t>(m % 2 == 0 ? 32767 - m : -32768);
  }
  for (const MonthLengths& lengths : {filled, extreme}) {
    const MonthSums months(lengths);
    for (std::int32_t first = -3; first <= 15; ++first) {
      EXPECT_EQ(months.Length(first), MonthLength(lengths, first)) << first;
      for (std::int32_t last = -3; last <= 15; ++last) {
        std::int32_t sum = 0;
        for (std::int32_t m = first; m <= last; ++m) {
          sum += MonthLength(lengths, m);
        }
        EXPECT_EQ(months.Run(first, last), sum) << first << ".." << last;
      }
    }
  }
}

TEST(MonthTableTest, LeapYearHasNoCenturyRuleAndTruncatesNegatives) {
  struct Case {
    std::int32_t year;
    bool leap;
  };
  const Case cases[] = {
      {2000, true},  {1900, true},  {2100, true},  {4, true},
      {0, true},     {-4, true},    {-8, true},    {kMin, true},
      {1999, false}, {2001, false}, {-7, false},   {-1, false},
      {-2, false},   {2002, false}, {kMax, false}, {kMax - 3, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsLeapYear(c.year), c.leap) << "year " << c.year;
  }
}

// The 16-bit form is the floating-point test: the year divided by 4 equals
// its floor.
TEST(MonthTableTest, SixteenBitFormIsTheFloatingPointTest) {
  for (std::int32_t year = -32768; year <= 32767; ++year) {
    const double quarter = static_cast<double>(year) / 4.0;
    ASSERT_EQ(IsLeapYear16(static_cast<std::int16_t>(year)),
              quarter == std::floor(quarter))
        << "year " << year;
  }
}

// The count of a range is the years of the range that the 16-bit form
// takes for leap years: every short range of the 16-bit years, and longer
// ones up to the whole range.
TEST(MonthTableTest, LeapYearsOfARangeAreThoseOfTheSixteenBitForm) {
  const auto counted = [](std::int32_t first, std::int32_t last) {
    std::int32_t count = 0;
    for (std::int32_t year = first; year <= last; ++year) {
      count += IsLeapYear16(static_cast<std::int16_t>(year)) ? 1 : 0;
    }
    return count;
  };
  for (std::int32_t first = -32768; first <= 32767; ++first) {
    for (std::int32_t length = -2; length <= 9; ++length) {
      const std::int32_t last = std::min(first + length, 32767);
      ASSERT_EQ(LeapYears16(first, last), counted(first, last))
          << first << " to " << last;
    }
  }
  for (const std::int32_t first : {-32768, -32767, -5, 0, 1, 4, 1901}) {
    for (const std::int32_t last : {-1, 0, 3, 2099, 32766, 32767}) {
      ASSERT_EQ(LeapYears16(first, last), counted(first, last))
          << first << " to " << last;
    }
  }
}

}  // namespace
}  // namespace kalendrix
