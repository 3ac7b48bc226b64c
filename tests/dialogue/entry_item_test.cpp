#include "dialogue/entry_item.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <iterator>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "numeric/extended.hpp"
#include "runtime/messages.hpp"
#include "tests/support/item_outcome.hpp"

namespace kalendrix {
namespace {

struct Case {
  std::string text;
  std::size_t position;
  Outcome expected;
};

Case Gives(std::string text, std::int32_t value, std::size_t next,
           std::size_t position = 0) {
  return {std::move(text), position, {value, next, 0}};
}

Case Raises(std::string text, MessageCode code) {
  return {std::move(text), 0, {0, 0, code}};
}

constexpr MessageCode kOverflow = message::kOverflow;
constexpr MessageCode kMismatch = message::kTypeMismatch;
constexpr std::int32_t kMin = INT32_MIN;
constexpr std::int32_t kMax = INT32_MAX;

TEST(ConvertInt32ItemTest, GrammarValuesAndErrors) {
  const std::string zeros400(400, '0');
  const std::vector<Case> cases = {
      // Decimal fractions round to the nearest integer, halves to even.
      Gives("2.5", 2, 3), Gives("3.5", 4, 3), Gives("-2.5", -2, 4),
      Gives("0.5", 0, 3), Gives("-0.5", 0, 4), Gives("15D-1", 2, 5),
      Gives("2.4999", 2, 6), Gives("2.5001", 3, 6),
      // Exponents.
      Gives("1E3", 1000, 3), Gives("1e3", 1000, 3), Gives("1d3", 1000, 3),
      Gives("1E", 1, 2), Gives("1E+", 1, 3),
      Gives("1E+-3", 1, 3),  // the second sign ends the number
      Gives("E5", 0, 2), Gives(".E5", 0, 3), Gives("-.E5", 0, 4),
      Gives("1E-400", 0, 6), Gives("0E400", 0, 5),
      Gives("1E3.5", 1000, 3),  // no point inside the exponent
      Gives("25E-1", 2, 5),
      Gives(".0000000000000000000000000000001234E31", 1, 38),
      // Type suffixes; for a decimal number they may follow blanks.
      Gives("12#", 12, 3), Gives("12!", 12, 3), Gives("12%", 12, 3),
      Gives("12&", 12, 3), Gives("12 %", 12, 4), Gives("12 & ,", 12, 5),
      Gives("2.5#", 2, 4), Gives("#", 0, 1), Gives("-32768%", -32768, 7),
      Gives("32767%", 32767, 6), Gives("-2147483648&", kMin, 12),
      // Each suffix at both ends of its range, and one past each.
      Raises("32768%", kMismatch), Gives("2147483647&", kMax, 11),
      Raises("-2147483649&", kMismatch), Gives("2147483647#", kMax, 11),
      Gives("-2147483648!", kMin, 12), Raises("2147483648!", kOverflow),
      Raises("-2147483649#", kOverflow), Gives("&H7FFFFFFF&", kMax, 11),
      Gives("&H7FFF%", 32767, 7),
      // A sign, a blank, then the digits: still an integer literal.
      Gives("- 5%", -5, 4), Gives("+ 5&", 5, 4), Gives("- 5!", -5, 4),
      Gives("+ 5#", 5, 4), Gives("- 32768%", -32768, 8),
      Raises("- 32769%", kMismatch), Gives("- 2147483648&", kMin, 13),
      Raises("+ 2147483648&", kMismatch), Raises("- 1.5&", kMismatch),
      Raises("40000%", kMismatch), Raises("-32769%", kMismatch),
      Raises("1.0%", kMismatch), Raises("1E2%", kMismatch),
      Raises("1E%", kMismatch), Raises("1.5&", kMismatch),
      Raises("1.5 &", kMismatch), Raises("2147483648&", kMismatch),
      Raises("%", kMismatch), Raises(" %", kMismatch), Raises("-%", kMismatch),
      Raises("-&H10", kMismatch),  // a sign alone, then the "&" suffix
      Raises("3000000000%", kMismatch), Raises("1E400%", kMismatch),
      // Blanks inside a decimal number are ignored.
      Gives("007", 7, 3), Gives("+ 3 1", 31, 5), Gives("- 5", -5, 3),
      Gives("1 999", 1999, 5), Gives("-0", 0, 2), Gives(" 12 , 3", 12, 4),
      Gives("12 31 1999", 12311999, 10), Gives(" - 1 . 5 E 1  ,", -15, 14),
      Gives("\t1\n2 ", 12, 5),
      // A second point ends the number.
      Gives("1.2.3", 1, 3), Gives("1..5", 1, 2), Gives(". 5", 0, 3),
      // The 32-bit limits.
      Gives("2147483647", kMax, 10), Gives("-2147483648", kMin, 11),
      Gives("-2147483648.5", kMin, 13), Gives("2147483646.5", 2147483646, 12),
      Gives("2147483647.4999", kMax, 15), Raises("2147483648", kOverflow),
      Raises("2147483648#", kOverflow), Raises("2147483647.5", kOverflow),
      Raises("-2147483648.5001", kOverflow), Raises("-2147483649", kOverflow),
      Raises("99999999999", kOverflow), Raises("1E400", kOverflow),
      Raises("1.8E308", kOverflow), Raises("1E10", kOverflow),
      // Digits beyond the eighteenth are dropped but keep their place.
      Gives("1234567890123456789E-10", 123456789, 23),
      // 2.5 and the next double up have their midpoint at
      // 2.50000000000000022204...: the nineteenth digit is not looked at.
      Gives("2.500000000000000223", 2, 20), Gives("2.50000000000000023", 3, 19),
      Gives("2500000000000000223E-18", 2, 23),  // the same without a point
      Gives("1" + zeros400 + "E-400", 1, 406),
      Gives("0." + zeros400 + "1E401", 1, 407),
      Gives("0000000000000000000000000012%", 12, 29),
      Raises("1234567890123456789", kOverflow),
      // The scaling bounds: nothing beyond 10^511 fits a double, nothing
      // below 10^-511 is more than zero.
      Raises("1E511", kOverflow), Raises("1E512", kOverflow),
      Gives("999999999999999999E-511", 0, 23), Gives("1E-512", 0, 6),
      // Exponent digit strings of any length saturate.
      Raises("1E99999999999999999999999999999999999999", kOverflow),
      Gives("1E-99999999999999999999999999999999999999", 0, 41),
      Gives("0E99999999999999999999999999999999999999", 0, 40),
      Gives("1" + zeros400 + "E-99999999999999999999999999", 0, 429),
      // Radix numbers.
      Gives("&H7FFF", 32767, 6), Gives("&H8000", -32768, 6),
      Gives("&HFFFF", -1, 6), Gives("&HFFFF&", 65535, 7),
      Gives("&H10000", 65536, 7), Gives("&HFFFFFFFF", -1, 10),
      Gives("&H80000000", kMin, 10), Gives("&H-10", -16, 5),
      Gives("&h10", 16, 4), Gives("&HfF", 255, 4), Gives("&O177777", -1, 8),
      Gives("&o17", 15, 4), Gives("&17", 15, 3), Gives("&O37777777777", -1, 13),
      Gives("&H000000000012345678", 0x12345678, 20),
      Raises("&HFFFFFFFF&", kMismatch),
      // Radix signs follow the prefix and negate modulo 2^32.
      Gives("&H+F", 15, 4), Gives("&O-7", -7, 4), Gives("&-17", -15, 4),
      Gives("&H-0", 0, 4), Gives("&H-FFFF", -65535, 7),
      Gives("&H-FFFFFFFF", 1, 11), Gives("&H-80000000", kMin, 11),
      Gives("&H-1&", -1, 5), Gives("&H-80000000&", kMin, 12),
      Gives("&H-8000%", -32768, 8), Gives("&HFFFF%", -1, 7),
      Raises("&H80000000&", kMismatch), Raises("&H-80000001&", kMismatch),
      Raises("&H-8001%", kMismatch), Raises("&H10000%", kMismatch),
      // No blank inside a radix number; its suffix must follow at once.
      Gives("&H 10", 0, 3), Gives("& H10", 0, 2), Gives("&H1 0", 1, 4),
      Gives("&HFF &", 255, 5), Gives("&H10& ,", 16, 6), Gives("&HFF!", 255, 5),
      Gives("&O18", 1, 3), Gives("&HG", 0, 2),
      // A radix prefix without digits is 0.
      Gives("&H", 0, 2), Gives("&O", 0, 2), Gives("&", 0, 1),
      Gives("&,1", 0, 1), Gives("&H-,", 0, 3), Gives("&&", 0, 2),
      // Radix digits beyond 32 bits are refused.
      Raises("&H100000000", kOverflow),
      Raises("&H1234567890ABCDEF1234", kOverflow),
      Raises("&O40000000000", kOverflow), Raises("&H-100000000", kOverflow),
      Raises("&H100000000!", kOverflow), Raises("&H100000000%", kMismatch),
      Raises("&H100000000&", kMismatch),
      // Text that is no number gives 0 on its first character.
      Gives("12abc", 12, 2), Gives("abc", 0, 0), Gives("", 0, 0),
      Gives("   ", 0, 3), Gives("-", 0, 1), Gives(".", 0, 1), Gives(",", 0, 0),
      Gives("1/31", 1, 1), Gives("\xFF", 0, 0),
      // Conversion from a later position, as for the second and third item.
      Gives("1,2,3", 2, 3, 2), Gives("1,  -7 ,3", -7, 7, 2),
      Gives("1,2,", 0, 4, 4),
      Gives("1,2", 0, 3, 7),  // past the end: nothing there
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("text \"" + c.text + "\" from " + std::to_string(c.position));
    EXPECT_EQ(Convert(c.text, c.position), c.expected);
  }
}

// Most items end at a comma or the text's end right behind their digits,
// and the scan leaves early there. A blank behind the first digit changes
// nothing but the position and takes the rest of the item through the whole
// grammar instead: both readings must agree, with any sign or blanks in
// front, at the 32-bit limits and beyond the 18 digits kept.
TEST(ConvertInt32ItemTest, PlainDigitsReadAsByTheWholeGrammar) {
  using namespace std::string_view_literals;
  static constexpr std::string_view kFollowers = ",. %&!#eEdD5x\0"sv;
  static constexpr std::string_view kFronts[] = {"",  "",  "",   " ",
                                                 "-", "+", "- ", "  -"};
  static constexpr std::string_view kLimits[] = {"2147483647", "2147483648",
                                                 "4294967295", "0"};
  std::mt19937_64 random(20261223);
  for (int round = 0; round < 100000; ++round) {
    std::string digits;
    if (random() % 8 == 0) {
      digits = kLimits[random() % std::size(kLimits)];
    } else {
      digits.resize(1 + random() % (random() % 4 == 0 ? 22 : 11));
      for (char& c : digits) c = static_cast<char>('0' + random() % 10);
    }
    std::string text = std::string(kFronts[random() % std::size(kFronts)]);
    const std::size_t first_digit = text.size();
    text += digits;
    if (random() % 2 == 0) text += kFollowers[random() % kFollowers.size()];
    if (random() % 2 == 0) text += "12";
    // Items after others too, as the day and the year stand in a line.
    std::string before(random() % 9, ',');
    for (char& c : before) {
      if (random() % 3 != 0) c = static_cast<char>('0' + random() % 10);
    }
    std::string spaced = text;
    spaced.insert(first_digit + 1, " ");
    Outcome general = Convert(before + spaced, before.size());
    if (general.error == 0) --general.next;
    ASSERT_EQ(Convert(before + text, before.size()), general)
        << before << "|" << text;
  }
}

// A whole line: three items split at commas, the first error raised
// deciding, nothing after the third. Lines of digits alone, which most are,
// and every other form of item, at the limits of the 32-bit range.
TEST(ConvertEntryItemsTest, SplitsALineIntoThreeItems) {
  using namespace std::string_view_literals;
  using Values = std::array<std::int32_t, 3>;
  struct LineCase {
    std::string_view text;
    std::optional<Values> values;  // nothing for a line that does not split
    MessageCode error = 0;
  };
  const LineCase cases[] = {
      {"12,31,1999", Values{12, 31, 1999}},
      {"0,00,999999999", Values{0, 0, 999999999}},
      {"007,123456789,1", Values{7, 123456789, 1}},
      {"2147483647,1,-2147483648", Values{kMax, 1, kMin}},
      {"000000000000000000002,1,1", Values{2, 1, 1}},
      {" 1 , 2 ,3 ", Values{1, 2, 3}},
      {"1 2,3,4", Values{12, 3, 4}},
      {"1,,1", Values{1, 0, 1}},
      {",,", Values{0, 0, 0}},
      {"-1,+1,1.5", Values{-1, 1, 2}},
      {"&H10,&O10,1e3", Values{16, 8, 1000}},
      {"1%,2&,3#", Values{1, 2, 3}},
      {"", std::nullopt},
      {"1,1", std::nullopt},
      {"1,1,1,", std::nullopt},
      {"1,1,1\0"sv, std::nullopt},
      {"1;1;1", std::nullopt},
      {"1,1,1x", std::nullopt},
      {"2147483648,1,1", std::nullopt, kOverflow},
      {"1,1,4294967296", std::nullopt, kOverflow},
      {"1,70000%,1e99", std::nullopt, kMismatch},  // the first error decides
      {"1x,1e99,1", std::nullopt},  // refused before the second item is read
  };
  for (const LineCase& c : cases) {
    ThrowingRaiser errors;
    Values values{};
    std::optional<Values> split;
    MessageCode error = 0;
    try {
      if (ConvertEntryItems(c.text, errors, values)) split = values;
    } catch (const Raised& raised) {
      error = raised.code;
    }
    EXPECT_EQ(split, c.values) << c.text;
    EXPECT_EQ(error, c.error) << c.text;
  }
}

// Any bytes at all: the conversion ends, stays inside the text, stops on a
// character that is not a blank, and treats the end of the text like a
// character that continues nothing.
TEST(ConvertInt32ItemTest, ArbitraryBytesAreHandled) {
  static constexpr std::string_view kAlphabet =
      "0123456789+-.&%!#EeDdHhOoAFf ,";
  std::mt19937_64 random(20240611);
  for (int round = 0; round < 200000; ++round) {
    std::string text(random() % 24, '\0');
    for (char& c : text) {
      c = random() % 4 == 0 ? static_cast<char>(1 + random() % 255)
                            : kAlphabet[random() % kAlphabet.size()];
    }
    const std::size_t position = text.empty() ? 0 : random() % text.size();
    const Outcome outcome = Convert(text, position);
    const std::string terminated = text + ",";
    ASSERT_EQ(Convert(terminated, position), outcome) << text;
    if (outcome.error != 0) {
      ASSERT_TRUE(outcome.error == kOverflow || outcome.error == kMismatch);
      continue;
    }
    ASSERT_GE(outcome.next, position) << text;
    ASSERT_LE(outcome.next, text.size()) << text;
    if (outcome.next < text.size()) {
      const char c = text[outcome.next];
      ASSERT_FALSE(c == ' ' || c == '\t' || c == '\n') << text;
    }
  }
}

#if (defined(__x86_64__) || defined(__i386__)) && LDBL_MANT_DIG == 64

// A decimal number by parts: sign, integer digits, fraction digits and
// exponent, exactly as the text spells them.
struct DecimalParts {
  bool negative = false;
  std::string integer_digits;
  std::string fraction_digits;
  long exponent = 0;
};

// The same steps in the FPU's own 80-bit arithmetic: the first 18
// significant digits as a long double, times the powers of ten of the
// table in the same order, rounded to double and then to an integer.
Outcome ReferenceConversion(const DecimalParts& parts) {
  const std::string all = parts.integer_digits + parts.fraction_digits;
  const std::size_t first = all.find_first_not_of('0');
  if (first == std::string::npos) return {0, 0, 0};
  const std::string significant = all.substr(first);
  const std::size_t kept = std::min<std::size_t>(18, significant.size());
  const std::uint64_t digits = std::stoull(significant.substr(0, kept));
  const long power = parts.exponent -
                     static_cast<long>(parts.fraction_digits.size()) +
                     static_cast<long>(significant.size() - kept);
  if (power > 511) return {0, 0, kOverflow};
  if (power < -511) return {0, 0, 0};
  long double x = static_cast<long double>(digits);
  long place = 1;
  for (long rest = std::labs(power); rest != 0; rest /= 8, place *= 8) {
    const long d = rest % 8;
    if (d == 0) continue;
    const Extended factor =
        NearestPowerOfTen(static_cast<int>(power < 0 ? -d * place : d * place));
    x *= std::ldexp(static_cast<long double>(factor.mantissa),
                    factor.exponent - 16446);
  }
  double value = static_cast<double>(x);
  if (parts.negative) value = -value;
  const double whole = std::nearbyint(value);
  if (!(whole >= -2147483648.0 && whole <= 2147483647.0)) {
    return {0, 0, kOverflow};
  }
  return {static_cast<std::int32_t>(whole), 0, 0};
}

// Spells `parts` as an entry text, with some of the freedoms the grammar
// allows: sign forms, exponent letters in either case, blanks anywhere.
std::string Spell(const DecimalParts& parts, bool exponent_letter,
                  std::mt19937_64& random) {
  std::string text;
  if (parts.negative) {
    text += '-';
  } else if (random() % 4 == 0) {
    text += '+';
  }
  text += parts.integer_digits + "." + parts.fraction_digits;
  if (exponent_letter) {
    text += "EeDd"[random() % 4];
    if (parts.exponent < 0) {
      text += '-';
    } else if (random() % 2 == 0) {
      text += '+';
    }
    if (parts.exponent != 0 || random() % 2 == 0) {
      text += std::to_string(std::labs(parts.exponent));
    }
  }
  if (random() % 8 == 0) {
    const std::size_t at = random() % (text.size() + 1);
    text.insert(at, " ");
  }
  return text;
}

// The integer part and fraction digits of a value next to a point where
// rounding to an integer changes: halves, long runs of nines below them and
// of zeros above them, the 32-bit limits, and the two midpoints between the
// double k + 0.5 and its neighbours, cut off around the eighteenth
// significant digit, where dropping the later digits and the rounding of
// the extended product to double decide the result.
std::pair<std::string, std::string> NearHalfway(std::mt19937_64& random) {
  static constexpr std::uint32_t kLimits[] = {2147483647, 2147483646,
                                              2147483648u, 2147483645};
  std::uint32_t whole = 0;
  switch (random() % 4) {
    case 0:
      whole = static_cast<std::uint32_t>(random() % 10);
      break;
    case 1:
      whole = static_cast<std::uint32_t>(random() % 1000000);
      break;
    case 2:
      whole = static_cast<std::uint32_t>(random() % 2147483649u);
      break;
    default:
      whole = kLimits[random() % 4];
      break;
  }
  const int tail = 1 + static_cast<int>(random() % 26);
  std::string fraction;
  switch (random() % 6) {
    case 0:
      fraction = "5";
      break;
    case 1:
      fraction = "4" + std::string(tail, '9');
      break;
    case 2:
      fraction = "5" + std::string(tail, '0') + "1";
      break;
    case 3:
      fraction = "4" + std::string(tail, '9') + std::to_string(random() % 10);
      break;
    case 4:
      for (int i = 0; i < tail; ++i) {
        fraction += static_cast<char>('0' + random() % 10);
      }
      break;
    default: {
      const double half = whole + 0.5;
      const double neighbour =
          std::nextafter(half, random() % 2 == 0 ? 0.0 : 1e300);
      const long double midpoint =
          (static_cast<long double>(half) + neighbour) / 2;  // exact
      char exact[128];
      std::snprintf(exact, sizeof exact, "%.70Lf", midpoint);
      const std::string text = exact;
      const std::size_t point = text.find('.');
      std::string digits = text.substr(point + 1);
      // Keep 15 to 21 significant digits of the midpoint (the integer
      // part counts unless it is 0), then a random last digit and at
      // times a few more.
      const int integer_digits = whole == 0 ? 0 : static_cast<int>(point);
      const int keep = 14 + static_cast<int>(random() % 7) - integer_digits;
      fraction = digits.substr(0, static_cast<std::size_t>(std::max(keep, 0)));
      fraction += static_cast<char>('0' + random() % 10);
      for (int more = static_cast<int>(random() % 4); more > 0; --more) {
        fraction += static_cast<char>('0' + random() % 10);
      }
      whole = static_cast<std::uint32_t>(std::stoul(text.substr(0, point)));
      break;
    }
  }
  return {std::to_string(whole), fraction};
}

TEST(ConvertInt32ItemTest, DecimalPathMatchesFpuExtendedArithmetic) {
  std::mt19937_64 random(7);
  for (int round = 0; round < 300000; ++round) {
    const bool negative = random() % 2 == 0;
    const auto [whole, fraction] = NearHalfway(random);
    std::string digits = whole + fraction;
    // Move the point by a random shift and let the exponent make up for
    // it, padding with zeros where the point leaves the digits; now and
    // then put the exponent off as well.
    long point = static_cast<long>(whole.size());
    const long shift = static_cast<long>(random() % 41) - 20;
    point -= shift;
    if (point < 0) {
      digits.insert(0, static_cast<std::size_t>(-point), '0');
      point = 0;
    }
    if (point > static_cast<long>(digits.size())) {
      digits.append(static_cast<std::size_t>(point) - digits.size(), '0');
    }
    DecimalParts parts;
    parts.negative = negative;
    parts.integer_digits = digits.substr(0, static_cast<std::size_t>(point));
    parts.fraction_digits = digits.substr(static_cast<std::size_t>(point));
    parts.exponent = shift;
    if (random() % 10 == 0)
      parts.exponent += static_cast<long>(random() % 41) - 20;
    if (random() % 50 == 0)
      parts.exponent += static_cast<long>(random() % 1200) - 600;
    if (random() % 3 == 0) parts.integer_digits.insert(0, random() % 3, '0');
    const bool letter = parts.exponent != 0 || random() % 2 == 0;
    const std::string text = Spell(parts, letter, random);
    Outcome expected = ReferenceConversion(parts);
    if (expected.error == 0) expected.next = text.size();
    ASSERT_EQ(Convert(text), expected) << "text \"" << text << "\"";
  }
}

#endif

}  // namespace
}  // namespace kalendrix
