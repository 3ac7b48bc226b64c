#include "calendar/day_count.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

#include "calendar/month_table.hpp"

namespace kalendrix {
namespace {

constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();

MonthSums FilledTable() {
  MonthLengths lengths{};
  FillMonthLengths(lengths);
  return MonthSums(lengths);
}

std::int32_t Count(CalendarDate start, CalendarDate end) {
  static const MonthSums months = FilledTable();
  return CountElapsedDays(months, start, end);
}

std::int32_t WrapAdd(std::int32_t a, std::int32_t b) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) +
                                   static_cast<std::uint32_t>(b));
}

struct SpanCase {
  CalendarDate start;
  CalendarDate end;
  std::int32_t days;
};

void ExpectSpans(const std::vector<SpanCase>& cases) {
  for (const SpanCase& c : cases) {
    EXPECT_EQ(Count(c.start, c.end), c.days)
        << c.start.month << "/" << c.start.day << "/" << c.start.year << " to "
        << c.end.month << "/" << c.end.day << "/" << c.end.year;
  }
}

TEST(DayCountTest, RealDatesInOrder) {
  ExpectSpans({
      {{1, 31, 2000}, {3, 1, 2000}, 30},
      {{1, 31, 2000}, {2, 29, 2000}, 29},
      {{1, 1, 1999}, {2, 29, 2000}, 424},
      {{2, 29, 2000}, {3, 1, 2000}, 1},
      {{12, 31, 1999}, {1, 1, 2000}, 1},
      {{1, 1, 2000}, {1, 1, 2001}, 366},
      {{1, 1, 1900}, {1, 1, 1901}, 366},
      {{3, 1, 2100}, {3, 1, 2101}, 365},
      {{2, 1, 2100}, {3, 1, 2100}, 29},
      {{1, 1, 1}, {1, 1, 2001}, 730500},
      {{12, 31, 1995}, {1, 1, 2005}, 3289},
      {{6, 15, 2024}, {6, 15, 2024}, 0},
  });
}

TEST(DayCountTest, ReversedPairsRunTheSameSteps) {
  ExpectSpans({
      {{3, 10, 2000}, {3, 5, 2000}, -5},
      {{1, 1, 2001}, {1, 1, 2000}, -365},
      {{5, 10, 2000}, {3, 5, 2000}, 26},
      {{3, 1, 2000}, {1, 31, 2000}, 61},
  });
}

TEST(DayCountTest, DaysThatAreNoRealDayAreUsedUnchanged) {
  ExpectSpans({
      {{1, 1, 2001}, {1, 40, 2001}, 39},
      {{2, 30, 2001}, {3, 1, 2001}, -1},
      {{1, 0, 2001}, {1, -5, 2001}, -5},
      {{4, 31, 2001}, {5, 1, 2001}, 0},
  });
}

TEST(DayCountTest, MonthsOutsideTheTableReadZero) {
  ExpectSpans({
      // Month 0 reads the unused entry 0, and every month of 1999 follows.
      {{0, 1, 1999}, {1, 1, 2000}, 365},
      // Month 13 of 1999 has no length and no later months.
      {{13, 1, 1999}, {1, 1, 2000}, 0},
      // Ending in month 14 of 2000 sums February to December before it.
      {{1, 1, 2000}, {14, 1, 2000}, 366},
      // The low 16 bits of 65537 choose January's entry, but the month is
      // not below 3, so the leap day of 2000 is not counted.
      {{65537, 1, 2000}, {1, 1, 2001}, 365},
      {{-1, 1, 2000}, {2, 1, 2000}, 31 + 0 - 1 + 1},
  });
}

TEST(DayCountTest, LoopsEndAtTheTopOf16BitYears) {
  ExpectSpans({
      // The last leap-year pass reaches 32767 and must stop there.
      {{1, 1, 1}, {1, 1, 32768}, 32767 * 365 + 8191},
      {{1, 1, 32765}, {1, 1, 32768}, 3 * 365},
      // The leap-year bounds cut to 16 bits wrap to -32768 and -32767;
      // -32768 is a multiple of 4, standing for 32768.
      {{1, 1, 32767}, {1, 1, 32770}, 3 * 365 + 1},
  });
}

TEST(DayCountTest, ExtremeFieldsWrapWithoutReport) {
  ExpectSpans({
      // Years differ by -1 after wrapping: whole years at 365 each, months
      // of the ending year none (their limit cuts to -1).
      {{kMax, kMax, kMin}, {kMin, kMin, kMax}, -364},
      {{kMin, kMin, kMin}, {kMax, kMax, kMax}, -365},
      {{1, 1, kMax}, {1, 1, kMin}, 365},
      {{1, kMin, 2000}, {1, kMax, 2000}, -1},
      {{1, kMax, 2000}, {1, kMin, 2000}, 1},
  });
}

// Whatever the fields, the days enter the count once each: a later starting
// day shortens the span by one, a later ending day lengthens it by one.
TEST(DayCountTest, AnyFieldsGiveACountLinearInTheDays) {
  const std::int32_t years[] = {kMin,  kMin + 1, -32769, -32768,   -1,
                                0,     1,        2,      4,        32766,
                                32767, 32768,    65536,  kMax - 1, kMax};
  const std::int32_t months[] = {kMin, -1, 0, 1, 2, 3, 12, 13, 65537, kMax};
  const std::int32_t days[] = {kMin, 0, kMax};
  for (std::int32_t y1 : years) {
    for (std::int32_t y2 : years) {
      for (std::int32_t m1 : months) {
        for (std::int32_t m2 : months) {
          for (std::int32_t d1 : days) {
            for (std::int32_t d2 : days) {
              const CalendarDate start{m1, d1, y1};
              const CalendarDate end{m2, d2, y2};
              const std::int32_t span = Count(start, end);
              const CalendarDate later_start{m1, WrapAdd(d1, 1), y1};
              const CalendarDate later_end{m2, WrapAdd(d2, 1), y2};
              ASSERT_EQ(Count(later_start, end), WrapAdd(span, -1))
                  << m1 << "/" << d1 << "/" << y1 << " to " << m2 << "/" << d2
                  << "/" << y2;
              ASSERT_EQ(Count(start, later_end), WrapAdd(span, 1))
                  << m1 << "/" << d1 << "/" << y1 << " to " << m2 << "/" << d2
                  << "/" << y2;
            }
          }
        }
      }
    }
  }
}

// Deterministic draws, the same on every standard library.
class Draw {
 public:
  explicit Draw(std::uint32_t seed) : engine_(seed) {}
  std::int64_t Below(std::int64_t bound) {
    return static_cast<std::int64_t>(engine_() % bound);
  }

 private:
  std::mt19937 engine_;
};

CalendarDate ToDate(std::chrono::sys_days day) {
  const std::chrono::year_month_day date{day};
  return {static_cast<std::int32_t>(static_cast<unsigned>(date.month())),
          static_cast<std::int32_t>(static_cast<unsigned>(date.day())),
          static_cast<std::int32_t>(date.year())};
}

// From 1901 to 2099 every fourth year is a leap year in the civil calendar
// too, so the count must be the civil difference of the day numbers. Half of
// the pairs lie close together, to exercise spans within one month and one
// year as often as spans across years; the drawn order is taken both ways.
TEST(DayCountTest, AgreesWithTheCivilCalendarFrom1901To2099) {
  using std::chrono::days;
  using std::chrono::sys_days;
  const sys_days first = std::chrono::year{1901} / 1 / 1;
  const sys_days last = std::chrono::year{2099} / 12 / 31;
  const std::int64_t range = (last - first).count() + 1;
  Draw draw(20240229);
  int within_month = 0;
  int within_year = 0;
  for (int n = 0; n < 200000; ++n) {
    const sys_days a = first + days(draw.Below(range));
    sys_days b = first + days(draw.Below(range));
    if (n % 2 == 1) {
      b = a + days(draw.Below(90) - 45);
      if (b < first || b > last) continue;
    }
    const sys_days start = a <= b ? a : b;
    const sys_days end = a <= b ? b : a;
    const CalendarDate start_date = ToDate(start);
    const CalendarDate end_date = ToDate(end);
    if (start_date.year == end_date.year) {
      ++(start_date.month == end_date.month ? within_month : within_year);
    }
    ASSERT_EQ(Count(start_date, end_date), (end - start).count())
        << start_date.month << "/" << start_date.day << "/" << start_date.year
        << " to " << end_date.month << "/" << end_date.day << "/"
        << end_date.year;
  }
  EXPECT_GT(within_month, 10000);
  EXPECT_GT(within_year, 10000);
}

// Days since 31 December of year 0 in a calendar with a leap day in every
// fourth year, for years from 1 on.
std::int64_t DayNumber(std::int64_t year, std::int64_t month,
                       std::int64_t day) {
  static constexpr int kBefore[] = {0,   0,   31,  59,  90,  120, 151,
                                    181, 212, 243, 273, 304, 334};
  const bool leap = year % 4 == 0;
  return (year - 1) * 365 + (year - 1) / 4 + kBefore[month] +
         (leap && month > 2 ? 1 : 0) + day;
}

// Over the whole range of positive 16-bit years the count is still the plain
// difference of day numbers.
TEST(DayCountTest, AgreesWithDayNumbersForYearsUpTo32766) {
  Draw draw(32766);
  const int kLengths[] = {0, 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  for (int n = 0; n < 200000; ++n) {
    CalendarDate dates[2];
    for (CalendarDate& date : dates) {
      date.year = static_cast<std::int32_t>(1 + draw.Below(32766));
      date.month = static_cast<std::int32_t>(1 + draw.Below(12));
      const int length =
          kLengths[date.month] + (date.month == 2 && date.year % 4 == 0);
      date.day = static_cast<std::int32_t>(1 + draw.Below(length));
    }
    if (n % 4 == 1) dates[1].year = dates[0].year;
    if (n % 4 == 2) dates[1].year = dates[0].year + 1 + (n / 4) % 8;
    if (dates[1].year > 32766) continue;
    const std::int64_t a =
        DayNumber(dates[0].year, dates[0].month, dates[0].day);
    const std::int64_t b =
        DayNumber(dates[1].year, dates[1].month, dates[1].day);
    const CalendarDate& start = a <= b ? dates[0] : dates[1];
    const CalendarDate& end = a <= b ? dates[1] : dates[0];
    ASSERT_EQ(Count(start, end), a <= b ? b - a : a - b)
        << start.month << "/" << start.day << "/" << start.year << " to "
        << end.month << "/" << end.day << "/" << end.year;
  }
}

}  // namespace
}  // namespace kalendrix
