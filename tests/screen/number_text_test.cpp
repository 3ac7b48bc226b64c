#include "screen/number_text.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "calendar/derived_figures.hpp"

namespace kalendrix {
namespace {

TEST(FormatLongTest, SignPositionThenDigits) {
  struct Case {
    std::int32_t v;
    const char* text;
  };
  const Case cases[] = {
      {0, " 0"},
      {30, " 30"},
      {-24, "-24"},
      {7, " 7"},
      {-2147483632, "-2147483632"},  // the hours of a wrapped span
      {2147483647, " 2147483647"},
      {-2147483647 - 1, "-2147483648"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FormatLong(c.v), c.text) << c.v;
  }
}

// The digit count and the digits at every length: each power of ten and
// its neighbours, and values at random, of both signs.
TEST(FormatLongTest, EveryLengthAgreesWithPrintf) {
  std::vector<std::int64_t> values = {0, 1, 9, 2147483647};
  for (std::int64_t power = 10; power <= 1000000000; power *= 10) {
    values.insert(values.end(), {power - 1, power, power + 1});
  }
  std::mt19937 random(11);
  for (int i = 0; i < 100000; ++i) {
    values.push_back(random() >> (random() % 32));
  }
  for (const std::int64_t magnitude : values) {
    for (const std::int64_t v : {magnitude, -magnitude}) {
      const auto value = static_cast<std::int32_t>(v);
      const long long wide = value;
      char expected[16];
      std::snprintf(expected, sizeof expected, "%c%lld", wide < 0 ? '-' : ' ',
                    std::llabs(wide));
      ASSERT_EQ(FormatLong(value), expected) << value;
      ASSERT_EQ(LongTextLength(value), static_cast<int>(std::strlen(expected)))
          << value;
    }
  }
}

TEST(FormatSingleTest, SevenDigitsHalfwayAwayFromZero) {
  struct Case {
    float v;
    const char* text;
  };
  const Case cases[] = {
      {4.0f, " 4"},
      {7.0f, " 7"},
      {-5.0f, "-5"},
      {100.0f, " 100"},
      {0.1f, " .1"},
      {-0.3f, "-.3"},
      {2.0f / 3.0f, " .6666667"},
      {123456.7f, " 123456.7"},
      {1234567.5f, " 1234568"},  // exactly halfway
      {1234567.4f, " 1234567"},  // stored as 1234567.375
      {9999999.0f, " 9999999"},
      {10000000.0f, " 1E+07"},
      {12345678.0f, " 1.234568E+07"},
      {16777216.0f, " 1.677722E+07"},
      {1e38f, " 1E+38"},
      {0.0000001f, " .0000001"},
      {0.00000012f, " 1.2E-07"},
      {0.00000015f, " 1.5E-07"},
      {0.01234567f, " 1.234567E-02"},
      // 0.0999999940395...: the rounding carries into a new first digit.
      {0.099999998f, " .1"},
      {-1e-38f, "-9.999999E-39"},  // stored as 9.99999935...E-39
      {FLT_MAX, " 3.402823E+38"},
      {std::numeric_limits<float>::denorm_min(), " 1.401298E-45"},
      {0.0f, " 0"},
      {-0.0f, " 0"},
      {std::numeric_limits<float>::infinity(), " Inf"},
      {-std::numeric_limits<float>::infinity(), "-Inf"},
      {std::numeric_limits<float>::quiet_NaN(), " NaN"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FormatSingle(c.v), c.text) << c.v;
  }
}

// Every whole number below 10^7 prints as its digits.
TEST(FormatSingleTest, WholeNumbersPrintTheirDigits) {
  for (std::int32_t i = -9999999; i <= 9999999;
       i += i > -200 && i < 200 ? 1 : 997) {
    if (i == 0) continue;
    char expected[16];
    std::snprintf(expected, sizeof expected, "%c%d", i < 0 ? '-' : ' ',
                  i < 0 ? -i : i);
    ASSERT_EQ(FormatSingle(static_cast<float>(i)), expected) << i;
  }
}

// The value of a number text, read back.
double ReadBack(std::string_view number) {
  std::string text(number);
  for (char& c : text) {
    if (c == 'E' || c == 'D') c = 'e';
  }
  return std::strtod(text.c_str(), nullptr);
}

TEST(FormatSingleTest, AgreesWithTheExactExpansion) {
  // The C library prints the exact binary value to as many digits as asked;
  // sixty are far more than a float's first eight need.
  std::mt19937 random(77);
  for (int i = 0; i < 300000; ++i) {
    auto bits = static_cast<std::uint32_t>(random());
    if (((bits >> 23) & 0xFF) == 0xFF || (bits << 1) == 0) continue;
    float v = 0;
    std::memcpy(&v, &bits, sizeof v);
    char exact[80];
    std::snprintf(exact, sizeof exact, "%.60e", static_cast<double>(v));
    // exact: [-]d.ddd...e[+-]xx; round the first eight digits to seven.
    const char* p = exact[0] == '-' ? exact + 1 : exact;
    std::int64_t digits = p[0] - '0';
    for (int k = 2; k <= 7; ++k) digits = digits * 10 + (p[k] - '0');
    if (p[8] >= '5') ++digits;
    int power = std::atoi(std::strchr(p, 'e') + 1) - 6;
    char rounded[40];
    std::snprintf(rounded, sizeof rounded, "%s%llde%d",
                  exact[0] == '-' ? "-" : "", static_cast<long long>(digits),
                  power);
    double expected = std::strtod(rounded, nullptr);
    ASSERT_EQ(ReadBack(FormatSingle(v)), expected) << exact;
  }
}

TEST(FormatDoubleTest, DigitsOfTheExtendedScaling) {
  struct Case {
    double v;
    const char* text;
  };
  const Case cases[] = {
      {0.0, " 0"},
      {-0.0, " 0"},
      {1.161, " 1.161"},
      {0.003, " .003"},
      {-0.003, "-.003"},
      {0.082, " .082"},
      {0.1, " .1"},
      {2737.85, " 2737.85"},
      {100.0, " 100"},
      {1999.999, " 1999.999"},
      {2.0 / 3.0, " .6666666666666666"},
      {1.0 / 3.0, " .3333333333333333"},
      {10000000.0, " 10000000"},
      {1e16, " 1D+16"},
      {1e-16, " .0000000000000001"},
      {1.5e-16, " 1.5D-16"},
      {1e100, " 1D+100"},
      {-1e-300, "-1D-300"},
      {1e22, " 1D+22"},
      {123456789012345678.0, " 1.234567890123457D+17"},
      // Sixteen digits that are not the decimals followed by zeros.
      {8.501, " 8.500999999999999"},
      {999.964, " 999.9640000000001"},
      {64.118, " 64.11799999999999"},
      {0.071, " 7.099999999999999D-02"},
      {-0.071, "-7.099999999999999D-02"},
      {0.085, " 8.500000000000001D-02"},
      {0.088, " 8.799999999999999D-02"},
      {1e23, " 9.999999999999999D+22"},
      // Exactly 64.2570000000000050022...: a correctly rounded conversion
      // would end in a 1; the scaled value falls just below halfway.
      {64.257, " 64.257"},
      {512.07, " 512.07"},
      // Exactly halfway between two sixteen-digit texts: rounded down.
      {1234567890123456.5, " 1234567890123456"},
      {1234567890123457.5, " 1234567890123457"},
      {9007199254740992.0, " 9007199254740992"},
      {DBL_MAX, " 1.797693134862316D+308"},
      {DBL_MIN, " 2.225073858507201D-308"},
      {std::numeric_limits<double>::denorm_min(), " 4.940656458412465D-324"},
      {std::numeric_limits<double>::infinity(), " Inf"},
      {-std::numeric_limits<double>::infinity(), "-Inf"},
      {std::numeric_limits<double>::quiet_NaN(), " NaN"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FormatDouble(c.v), c.text) << c.v;
  }
}

TEST(FormatDoubleTest, YearFiguresOfTheDialogue) {
  // Spans in days and the year figure each prints: k / 1000 with
  // k = floor(T * 2.73785 + 0.5).
  struct Case {
    std::int64_t thousandths;
    const char* text;
  };
  const Case cases[] = {
      {3, " .003"},
      {-3, "-.003"},
      {82, " .082"},
      {71, " 7.099999999999999D-02"},
      {85, " 8.500000000000001D-02"},
      {88, " 8.799999999999999D-02"},
      {999, " .999"},
      {1161, " 1.161"},
      {100000, " 100"},
      {1999999, " 1999.999"},
      {8501, " 8.500999999999999"},
      {64257, " 64.257"},
      {-5999999, "-5999.999"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FormatDouble(static_cast<double>(c.thousandths) / 1000.0), c.text)
        << c.thousandths;
  }
}

TEST(SixteenDigitsTest, EveryBinadeGivesSixteenSignificantDigits) {
  // The first scaling estimate depends only on the binary exponent and the
  // top eight mantissa bits; the extremes of each such group must still give
  // a first digit from 1 to 9 and digits close to the value.
  std::vector<long double> powers(700);  // 10^(k - 350)
  for (int k = 0; k < 700; ++k) powers[k] = std::pow(10.0L, k - 350);
  for (int field = 0; field < 2047; ++field) {
    for (std::uint64_t top = 0; top < 256; ++top) {
      for (std::uint64_t low :
           {std::uint64_t{0}, (std::uint64_t{1} << 44) - 1}) {
        std::uint64_t bits = (std::uint64_t(field) << 52) | (top << 44) | low;
        if (bits == 0) continue;
        double v = 0;
        std::memcpy(&v, &bits, sizeof v);
        DoubleDigits d = SixteenDigits(v);
        ASSERT_GE(d.digits, 1000000000000000u) << v;
        ASSERT_LT(d.digits, 10000000000000000u) << v;
        if (field == 0) continue;  // denormals carry fewer digits
        long double back = powers[d.exponent - 16 + 350] * d.digits;
        ASSERT_NEAR(static_cast<double>(back / v), 1.0, 2e-15) << v;
      }
    }
  }
}

// The sixteen digits from first principles, whatever the method: the C
// library prints a double's exact value to as many digits as asked, so its
// first sixteen significant digits rounded to the nearest are the digits.
// Within a hair of halfway the method may round either way (its products
// carry errors of a few units of 2^-64, and its bias lies a little below one
// half of the last digit), so there either rounding is taken; the texts of
// such values are pinned by the tables above and by the batch comparisons.
struct ExactDigits {
  DoubleDigits nearest;
  DoubleDigits other;  // the other rounding within the hair, else nearest
};

ExactDigits FromExpansion(double v) {
  char exact[64];
  std::snprintf(exact, sizeof exact, "%.30e", std::fabs(v));
  // exact: d.ddd...e[+-]xx, with 31 significant digits.
  std::uint64_t down = static_cast<std::uint64_t>(exact[0] - '0');
  for (int k = 2; k <= 16; ++k) {
    down = down * 10 + static_cast<std::uint64_t>(exact[k] - '0');
  }
  int rest = 0;  // the next four digits: ten thousandths of the last one
  for (int k = 17; k <= 20; ++k) rest = rest * 10 + (exact[k] - '0');
  const int exponent = std::atoi(std::strchr(exact, 'e') + 1) + 1;
  const DoubleDigits lower{down, exponent};
  const DoubleDigits upper = down + 1 == 10000000000000000u
                                 ? DoubleDigits{1000000000000000u, exponent + 1}
                                 : DoubleDigits{down + 1, exponent};
  if (rest < 4950) return {lower, lower};
  if (rest >= 5050) return {upper, upper};
  return {lower, upper};
}

::testing::AssertionResult AgreesWithTheExpansion(double v) {
  const DoubleDigits d = SixteenDigits(v);
  const ExactDigits exact = FromExpansion(v);
  if (d == exact.nearest || d == exact.other) {
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure()
         << v << ": " << d.digits << "e" << d.exponent << ", expected "
         << exact.nearest.digits << "e" << exact.nearest.exponent;
}

TEST(SixteenDigitsExactExpansion, RandomDoublesOfEveryMagnitude) {
  std::mt19937_64 random(20240501);
  int checked = 0;
  while (checked < 1000000) {
    std::uint64_t bits = random();
    if (((bits >> 52) & 0x7FF) == 0x7FF || (bits << 1) == 0) continue;
    double v = 0;
    std::memcpy(&v, &bits, sizeof v);
    ASSERT_TRUE(AgreesWithTheExpansion(v));
    ++checked;
  }
}

TEST(SixteenDigitsExactExpansion, EveryYearFigure) {
  for (std::int64_t k = 1; k < 10000000; ++k) {
    const double v = static_cast<double>(k) / 1000.0;
    ASSERT_TRUE(AgreesWithTheExpansion(v)) << k;
    ASSERT_EQ(SixteenDigits(-v), SixteenDigits(v)) << -k;
  }
}

// The product and the extended steps agree wherever the product decides, and
// it decides nearly everywhere: on random doubles of the magnitudes it takes
// and on their neighbours of the rounding points, where the margin must send
// the value to the extended steps rather than decide it wrongly.
TEST(SixteenDigitsTest, ProductAgreesWithTheExtendedSteps) {
  std::mt19937_64 random(31);
  for (int i = 0; i < 2000000; ++i) {
    // Magnitudes from 10^-4 to 2^53, spread over the binades.
    const double v =
        std::ldexp(1.0 + std::ldexp(static_cast<double>(random() >> 12), -52),
                   static_cast<int>(random() % 66) - 14);
    ASSERT_EQ(SixteenDigits(v), SixteenDigitsByExtendedSteps(v)) << v;
  }
}

// Under the sanitizers, whose build runs the extended steps many times
// slower, every 16th day count is taken; every other build takes them all.
#if defined(__SANITIZE_ADDRESS__)
constexpr std::int64_t kYearFigureStride = 16;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr std::int64_t kYearFigureStride = 16;
#else
constexpr std::int64_t kYearFigureStride = 1;
#endif
#else
constexpr std::int64_t kYearFigureStride = 1;
#endif

// Every year figure that a 32-bit day count gives, on every processor: the
// product's digits equal the extended steps' on each.
TEST(SixteenDigitsTest, ProductAgreesOnEveryYearFigure) {
  const unsigned threads = std::max(2u, std::thread::hardware_concurrency());
  std::vector<std::int64_t> first_wrong(threads, -1);
  std::vector<std::thread> workers;
  constexpr std::int64_t kLeast = std::numeric_limits<std::int32_t>::min();
  constexpr std::int64_t kCount = std::int64_t{1} << 32;
  for (unsigned w = 0; w < threads; ++w) {
    workers.emplace_back([&, w] {
      const std::int64_t step = std::int64_t{threads} * kYearFigureStride;
      for (std::int64_t i = w * kYearFigureStride; i < kCount; i += step) {
        const double v = YearsFigure(static_cast<std::int32_t>(kLeast + i));
        if (v != 0 && SixteenDigits(v) != SixteenDigitsByExtendedSteps(v)) {
          first_wrong[w] = kLeast + i;
          return;
        }
      }
    });
  }
  for (std::thread& worker : workers) worker.join();
  for (const std::int64_t days : first_wrong) EXPECT_EQ(days, -1);
}

}  // namespace
}  // namespace kalendrix
