/*
 * Checks the 64-bit-mantissa arithmetic of numeric/extended.hpp: its powers of ten, conversions,
 * products and decimal scaling. The powers are proved against exact integers, so the proof needs
 * no floating point. The other tests compare with hand-worked bit patterns, with round trips and,
 * where long double has a 64-bit mantissa on x86, with the FPU itself. A value reads as mantissa *
 * 2^(exponent - 16446), the scale on which the exact proof and the FPU helpers both rest. The
 * random tests use fixed seeds, so a failure repeats on the next run.
 */
#include "numeric/extended.hpp"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

namespace kalendrix {
namespace {

// The leading mantissa bit, which is stored rather than implied. With exponent 16383 it stands for
// 2^63 * 2^-63 = 1.0.
constexpr std::uint64_t kTop = std::uint64_t{1} << 63;

// Exact unsigned integers in 32-bit limbs, least significant first: enough
// to prove that a stored power of ten is the nearest extended value.
class Big {
 public:
  // Zero leaves the vector empty, the same form that Trim gives it, so Compare sees one form of
  // zero.
  explicit Big(std::uint64_t v = 0) {
    while (v != 0) {
      limbs_.push_back(static_cast<std::uint32_t>(v));
      v >>= 32;
    }
  }

  // k must not be negative. For k = 66 there are three limbs, the last holding 1 << 2.
  static Big PowerOfTwo(int k) {
    Big r;
    r.limbs_.assign(static_cast<std::size_t>(k / 32) + 1, 0);
    r.limbs_.back() = std::uint32_t{1} << (k % 32);
    return r;
  }

  void MultiplySmall(std::uint32_t f) {
    std::uint64_t carry = 0;
    for (std::uint32_t& limb : limbs_) {
      // Cannot overflow: (2^32 - 1)^2 + (2^32 - 1) is still below 2^64.
      std::uint64_t t = std::uint64_t{limb} * f + carry;
      limb = static_cast<std::uint32_t>(t);
      carry = t >> 32;
    }
    if (carry != 0) limbs_.push_back(static_cast<std::uint32_t>(carry));
    Trim();
  }

  // Schoolbook multiplication. A product has at most as many limbs as both factors together, so
  // the carry loop ends inside the array. Each step fits in 64 bits even at its largest, since
  // (2^32 - 1)^2 + 2 * (2^32 - 1) = 2^64 - 1.
  Big Times(const Big& b) const {
    Big r;
    r.limbs_.assign(limbs_.size() + b.limbs_.size() + 1, 0);
    for (std::size_t i = 0; i < limbs_.size(); ++i) {
      std::uint64_t carry = 0;
      for (std::size_t j = 0; j < b.limbs_.size(); ++j) {
        std::uint64_t t =
            std::uint64_t{limbs_[i]} * b.limbs_[j] + r.limbs_[i + j] + carry;
        r.limbs_[i + j] = static_cast<std::uint32_t>(t);
        carry = t >> 32;
      }
      for (std::size_t k = i + b.limbs_.size(); carry != 0; ++k) {
        std::uint64_t t = std::uint64_t{r.limbs_[k]} + carry;
        r.limbs_[k] = static_cast<std::uint32_t>(t);
        carry = t >> 32;
      }
    }
    r.Trim();
    return r;
  }

  Big Shifted(int k) const { return Times(PowerOfTwo(k)); }

  // |a - b|
  static Big Distance(const Big& a, const Big& b) {
    // Taking the smaller from the larger means that no borrow is left after the last limb.
    const Big& hi = Compare(a, b) >= 0 ? a : b;
    const Big& lo = Compare(a, b) >= 0 ? b : a;
    Big r = hi;
    std::int64_t borrow = 0;
    for (std::size_t i = 0; i < r.limbs_.size(); ++i) {
      // t lies between -2^32 and 2^32 - 1, so adding 2^32 once brings a negative one back into a
      // limb. For 0 - 1 - 0 it is -1, which stores 0xFFFFFFFF and borrows 1 from the next limb.
      std::int64_t t = std::int64_t{r.limbs_[i]} - borrow -
                       (i < lo.limbs_.size() ? lo.limbs_[i] : 0);
      borrow = t < 0 ? 1 : 0;
      r.limbs_[i] = static_cast<std::uint32_t>(t + (borrow << 32));
    }
    r.Trim();
    return r;
  }

  // Returns -1, 0 or 1. Judging by the number of limbs first is right only while no number has
  // zero limbs at its top, so any new operation must trim its result.
  static int Compare(const Big& a, const Big& b) {
    if (a.limbs_.size() != b.limbs_.size()) {
      return a.limbs_.size() < b.limbs_.size() ? -1 : 1;
    }
    for (std::size_t i = a.limbs_.size(); i-- > 0;) {
      if (a.limbs_[i] != b.limbs_[i]) return a.limbs_[i] < b.limbs_[i] ? -1 : 1;
    }
    return 0;
  }

 private:
  void Trim() {
    while (!limbs_.empty() && limbs_.back() == 0) limbs_.pop_back();
  }
  std::vector<std::uint32_t> limbs_;
};

// Whether x is the extended value nearest to 10^n, 10^|n| being `power`.
// With s = exponent - 16446 the stored value is m * 2^s; it is nearest when
// 10^n lies within half a unit of m's last place, or, for m = 2^63 with 10^n
// below it, within half a unit of the finer place of the binade below.
::testing::AssertionResult IsNearest(const Extended& x, int n,
                                     const Big& power) {
  // The half-unit test below takes the mantissa to use all 64 bits; without the top bit the unit
  // would be too coarse.
  if (x.negative || (x.mantissa & kTop) == 0) {
    return ::testing::AssertionFailure() << "10^" << n << ": not normal";
  }
  std::int64_t s = std::int64_t{x.exponent} - 16446;
  Big m(x.mantissa);
  // Both sides are scaled to integers: diff is |10^n - m*2^s| and unit is
  // 2^s, times a common factor.
  Big diff, unit, target, stored;
  // Here 10^n is an integer but m * 2^s may not be, so all three numbers are multiplied by 2^k.
  // For n = 1, s is -60 and k is 62: target is 10 * 2^62, stored is 0xA000000000000000 * 4, which
  // is the same, and unit is 4.
  if (n >= 0) {
    int k = static_cast<int>(s < 2 ? 2 - s : 0);
    target = power.Shifted(k);
    stored = m.Shifted(static_cast<int>(s + k));
    unit = Big::PowerOfTwo(static_cast<int>(s + k));
  } else {
    // times power * 2^(2 - s), with s < 0
    int u = static_cast<int>(2 - s);
    // Multiplying by 10^|n| as well turns 10^n into a pure power of two, with no division. For n =
    // -1, s is -67: target is 2^69, stored is 0xCCCCCCCCCCCCCCCD * 40 = 2^69 + 8, and unit is 40.
    // Twice the distance, 16, is below 40, so the value is nearest.
    target = Big::PowerOfTwo(u);
    stored = m.Times(power).Shifted(2);
    unit = power.Shifted(2);
  }
  diff = Big::Distance(target, stored);
  Big twice_diff = diff;
  twice_diff.MultiplySmall(2);
  // A strict test loses no valid value, as no power of ten is a tie. A tie needs an odd part of
  // exactly 65 bits, but 5^27 has 63 and 5^28 has 66, and negative powers have no finite binary
  // form.
  bool ok = Big::Compare(twice_diff, unit) < 0;
  // Below 2^63 the neighbours are half as far apart, so half of their spacing is a quarter of
  // unit.
  if (ok && x.mantissa == kTop && Big::Compare(target, stored) < 0) {
    Big four_diff = diff;
    four_diff.MultiplySmall(4);
    ok = Big::Compare(four_diff, unit) < 0;
  }
  if (ok) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << "10^" << n << " is not nearest: exponent " << x.exponent
         << " mantissa " << x.mantissa;
}

TEST(NearestPowerOfTenTest, EveryOctalFactorIsTheNearestValue) {
  // 10^n for n = 1 .. 7 * 8^4, checked at each factor of the octal scheme.
  Big power(1);
  for (int n = 1; n <= 7 * 4096; ++n) {
    // Must run for each n, also those skipped below, or power would no longer be 10^n.
    power.MultiplySmall(10);
    int g = 0;
    while (g < 4 && n % (8 << (3 * g)) == 0) ++g;
    // g counts the zero octal digits at the end of n, up to four, and d is what stands before
    // them. n = 1536 is octal 3000, giving g = 3 and d = 3, and is checked; n = 9 is octal 11,
    // giving d = 9, and is skipped.
    int d = n >> (3 * g);
    if (d < 1 || d > 7 || d << (3 * g) != n) continue;
    EXPECT_TRUE(IsNearest(NearestPowerOfTen(n), n, power));
    EXPECT_TRUE(IsNearest(NearestPowerOfTen(-n), -n, power));
  }
}

TEST(NearestPowerOfTenTest, OtherPowersAreTheNearestValue) {
  Big power(1);
  for (int n = 1; n <= kMaxDecimalScale; ++n) {
    power.MultiplySmall(10);
    // Every power up to 10^700 and a spread of the larger ones.
    if (n > 700 && n % 331 != 0 && n != kMaxDecimalScale) continue;
    EXPECT_TRUE(IsNearest(NearestPowerOfTen(n), n, power));
    EXPECT_TRUE(IsNearest(NearestPowerOfTen(-n), -n, power));
  }
  // The loop starts at 1, so the power that is exactly one is checked here.
  EXPECT_EQ(NearestPowerOfTen(0), (Extended{false, 16383, kTop}));
}

TEST(NearestPowerOfTenTest, KnownValues) {
  struct Case {
    int n;
    Extended value;
  };
  const Case cases[] = {
      {1, {false, 16386, 0xA000000000000000}},
      {27, {false, 16472, 0xCECB8F27F4200F3A}},  // still exact
      {-1, {false, 16379, 0xCCCCCCCCCCCCCCCD}},
      {-2, {false, 16376, 0xA3D70A3D70A3D70A}},
      {4096, {false, 29989, 0xC46052028A20979B}},
      {-4096, {false, 2776, 0xA6DD04C8D2CE9FDE}},
      {-28, {false, 16289, 0xFD87B5F28300CA0E}},
  };
  // Literal bit patterns, independent of the Big arithmetic above. For n = 1, 0xA000000000000000
  // is 10 * 2^60 and exponent 16386 scales it by 2^-60.
  for (const Case& c : cases) {
    EXPECT_EQ(NearestPowerOfTen(c.n), c.value) << "10^" << c.n;
  }
}

TEST(NearestPowerOfTenTest, BeyondTheRangeSaturates) {
  bool overflow = false;
  EXPECT_EQ(
      ExtendedToDouble(NearestPowerOfTen(kMaxDecimalScale + 1), &overflow),
      std::numeric_limits<double>::infinity());
  EXPECT_TRUE(overflow);
  EXPECT_EQ(ExtendedToDouble(NearestPowerOfTen(-kMaxDecimalScale - 1)), 0.0);
}

double FromBits(std::uint64_t bits) {
  double v = 0;
  std::memcpy(&v, &bits, sizeof v);
  return v;
}

// Comparing bits tells -0.0 from 0.0, which == on doubles does not.
std::uint64_t BitsOf(double v) {
  std::uint64_t bits = 0;
  std::memcpy(&bits, &v, sizeof bits);
  return bits;
}

TEST(ExtendedFromTest, DoublesAndIntegersAreExact) {
  struct Case {
    double v;
    Extended x;
  };
  // The 53 bits of a double move to the top of the mantissa, so 0.1, with 0x1999999999999A,
  // becomes 0xCCCCCCCCCCCCD000. Denormals are normalised: three times 2^-1074 is 1.5 * 2^-1073,
  // hence exponent 16383 - 1073 = 15310.
  const Case cases[] = {
      {1.0, {false, 16383, kTop}},
      {-2.5, {true, 16384, 0xA000000000000000}},
      {0.1, {false, 16379, 0xCCCCCCCCCCCCD000}},
      {0.0, {false, 0, 0}},
      {-0.0, {true, 0, 0}},
      {DBL_MAX, {false, 17406, 0xFFFFFFFFFFFFF800}},
      {DBL_MIN, {false, 15361, kTop}},
      {FromBits(1), {false, 15309, kTop}},  // least denormal, 2^-1074
      {FromBits(3), {false, 15310, 0xC000000000000000}},
      {std::numeric_limits<double>::infinity(), {false, 32767, kTop}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ExtendedFromDouble(c.v), c.x) << c.v;
  }
  EXPECT_EQ(ExtendedFromUint64(0), (Extended{false, 0, 0}));
  EXPECT_EQ(ExtendedFromUint64(1), (Extended{false, 16383, kTop}));
  EXPECT_EQ(ExtendedFromUint64(~std::uint64_t{0}),
            (Extended{false, 16446, ~std::uint64_t{0}}));
  // 10^18 - 1 has 60 bits, so it moves up by 4 and its exponent is 16383 + 59.
  EXPECT_EQ(ExtendedFromUint64(999999999999999999),
            (Extended{false, 16442, std::uint64_t{999999999999999999} << 4}));
}

TEST(ExtendedToDoubleTest, EveryFiniteDoubleComesBack) {
  std::mt19937_64 random(12345);
  for (int i = 0; i < 200000; ++i) {
    std::uint64_t bits = random();
    // An exponent field of all ones means infinity or NaN, which are not finite.
    if (((bits >> 52) & 0x7FF) == 0x7FF) continue;
    // Clears the exponent field and keeps sign and fraction; random bits alone would give a
    // denormal only once in 2048 draws.
    if (i % 4 == 0) bits &= 0x800FFFFFFFFFFFFF;  // denormals too
    bool overflow = true;
    EXPECT_EQ(
        BitsOf(ExtendedToDouble(ExtendedFromDouble(FromBits(bits)), &overflow)),
        bits);
    EXPECT_FALSE(overflow);
  }
}

// A double keeps 53 of the 64 bits, so for normal results one unit is 0x800 of the mantissa and
// halfway is 0x400. Denormals are counted in steps of 2^-1074 instead: exponent 15310 with
// 0xA000000000000000 is 2.5 steps, a tie that goes to the even 2.
TEST(ExtendedToDoubleTest, RoundsToNearestEven) {
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    const char* what;
    Extended x;
    double expected;
    bool overflow;
  };
  const Case cases[] = {
      {"halfway, to even below", {false, 16383, kTop | 0x400}, 1.0, false},
      {"halfway, to even above",
       {false, 16383, kTop | 0xC00},
       1.0 + 2 * DBL_EPSILON,
       false},
      {"just above halfway",
       {false, 16383, kTop | 0x401},
       1.0 + DBL_EPSILON,
       false},
      {"carry into the next binade",
       {true, 16383, ~std::uint64_t{0}},
       -2.0,
       false},
      {"largest double", {false, 17406, 0xFFFFFFFFFFFFF800}, DBL_MAX, false},
      {"just below halfway to 2^1024",
       {false, 17406, 0xFFFFFFFFFFFFFBFF},
       DBL_MAX,
       false},
      {"halfway to 2^1024", {false, 17406, 0xFFFFFFFFFFFFFC00}, inf, true},
      {"far beyond", {true, 30000, kTop}, -inf, true},
      {"saturated", {false, kExtendedExponentLimit, kTop}, inf, true},
      {"denormal halfway to even",
       {false, 15309, 0xC000000000000000},
       FromBits(2),
       false},
      {"denormal rounds down",
       {false, 15310, 0xA000000000000000},
       FromBits(2),
       false},
      {"denormal carries into the least normal",
       {false, 15360, ~std::uint64_t{0}},
       DBL_MIN,
       false},
      {"above half the least denormal",
       {false, 15308, kTop | 1},
       FromBits(1),
       false},
      {"half the least denormal", {false, 15308, kTop}, 0.0, false},
      {"below half the least denormal",
       {true, 15307, ~std::uint64_t{0}},
       -0.0,
       false},
      {"far below", {false, -kExtendedExponentLimit, kTop}, 0.0, false},
      {"zero", {true, 0, 0}, -0.0, false},
  };
  for (const Case& c : cases) {
    // Starts as the opposite of what is expected, so the call must write the flag in both
    // outcomes.
    bool overflow = !c.overflow;
    double d = ExtendedToDouble(c.x, &overflow);
    EXPECT_EQ(BitsOf(d), BitsOf(c.expected)) << c.what << ": " << d;
    EXPECT_EQ(overflow, c.overflow) << c.what;
  }
}

TEST(MultiplyTest, RoundsProductsToNearestEven) {
  const std::uint64_t three_halves = 0xC000000000000000;  // 1.5
  struct Case {
    const char* what;
    Extended a, b, expected;
  };
  // A product of two mantissas has 127 or 128 bits, and the longer kind raises the exponent by
  // one. In "above halfway, next binade", 3 * 2^62 times 3 * 2^62 + 1, divided by 2^64, is 9 *
  // 2^60 + 0.75, which rounds up to 0x9000000000000001. Exponents below the format's range are
  // kept as they are, down to the limit where the result becomes a signed zero.
  const Case cases[] = {
      {"exact",
       {false, 16384, three_halves},
       {true, 16383, three_halves},
       {true, 16385, 0x9000000000000000}},
      {"zero keeps the sign", {true, 0, 0}, {false, 16383, kTop}, {true, 0, 0}},
      // (2^63 + 1)^2 = 2^126 + 2^64 + 1: the bits below the kept 64 are
      // far below halfway.
      {"below halfway, one binade",
       {false, 16383, kTop | 1},
       {false, 16383, kTop | 1},
       {false, 16383, kTop | 2}},
      // 3 * (2^63 + 1) and 3 * (2^63 + 3) each drop exactly half a unit.
      {"tie to even, up",
       {false, 16384, three_halves},
       {false, 16383, kTop | 1},
       {false, 16384, three_halves | 2}},
      {"tie to even, down",
       {false, 16384, three_halves},
       {false, 16383, kTop | 3},
       {false, 16384, three_halves | 4}},
      {"above halfway, next binade",
       {false, 16383, three_halves},
       {false, 16383, three_halves | 1},
       {false, 16384, 0x9000000000000001}},
      {"below halfway, next binade",
       {false, 16383, three_halves},
       {false, 16383, three_halves | 3},
       {false, 16384, 0x9000000000000002}},
      {"rounding carries into the next binade",
       {false, 16383, 0x80000002DFDC1C35},
       {false, 16383, 0xFFFFFFFA4047C7B7},
       {false, 16384, kTop}},
      {"below the format's range",
       {false, 100, kTop},
       {false, 100, kTop},
       {false, 100 + 100 - 16383, kTop}},
      {"above the saturation limit",
       {false, kExtendedExponentLimit, kTop},
       {true, kExtendedExponentLimit, kTop},
       {true, kExtendedExponentLimit, kTop}},
      {"below the least exponent",
       {false, -kExtendedExponentLimit, kTop},
       {true, 0, kTop},
       {true, 0, 0}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Multiply(c.a, c.b), c.expected) << c.what;
  }
}

TEST(ScaleByPowerOfTenTest, MultipliesByTheOctalFactors) {
  Extended one = ExtendedFromUint64(1);
  // 10^-1 then 10^-8 (octal 11), each product rounded.
  EXPECT_EQ(ScaleByPowerOfTen(one, -9),
            Multiply(NearestPowerOfTen(-1), NearestPowerOfTen(-8)));
  EXPECT_EQ(ScaleByPowerOfTen(ExtendedFromUint64(3), 0), ExtendedFromUint64(3));
  // 10^(2*8 + 3*512): the factors 10^16 and 10^1536, no factor for the zero
  // octal digits.
  EXPECT_EQ(ScaleByPowerOfTen(one, 1552),
            Multiply(NearestPowerOfTen(16), NearestPowerOfTen(1536)));
  EXPECT_EQ(ExtendedToDouble(ScaleByPowerOfTen(ExtendedFromUint64(123), 5)),
            12300000.0);
  // 10^-1 is itself rounded, but its error lies far below the 53 bits of a double, so the result
  // is exactly 1.5.
  EXPECT_EQ(ExtendedToDouble(ScaleByPowerOfTen(ExtendedFromUint64(15), -1)),
            1.5);
}

TEST(ScaleByPowerOfTenTest, FarScalesGiveInfinityOrZero) {
  struct Case {
    std::uint64_t digits;
    int p;
    double expected;
    bool overflow;
  };
  const double inf = std::numeric_limits<double>::infinity();
  // The two cases with E292 lie on either side of the halfway point between DBL_MAX and 2^1024,
  // about 1.79769313486231581E308. The least int is included because its magnitude does not fit in
  // an int.
  const Case cases[] = {
      {1, 400, inf, true},
      {1, -400, 0.0, false},
      {17976931348623157, 292, DBL_MAX, false},
      {17976931348623159, 292, inf, true},
      {1, 4932, inf, true},
      {1, -4951, 0.0, false},
      {1, kMaxDecimalScale, inf, true},
      {1, std::numeric_limits<int>::max(), inf, true},
      {1, std::numeric_limits<int>::min(), 0.0, false},
      {49406564584124654, -340, FromBits(1), false},
  };
  for (const Case& c : cases) {
    bool overflow = !c.overflow;
    EXPECT_EQ(
        ExtendedToDouble(ScaleByPowerOfTen(ExtendedFromUint64(c.digits), c.p),
                         &overflow),
        c.expected)
        << c.digits << "E" << c.p;
    EXPECT_EQ(overflow, c.overflow) << c.digits << "E" << c.p;
  }
}

#if (defined(__x86_64__) || defined(__i386__)) && LDBL_MANT_DIG == 64

// The FPU's own extended arithmetic, with 64-bit precision and rounding to
// the nearest (the default on these systems), as the reference.
long double ToLong(const Extended& x) {
  // Exact, since a 64-bit integer fits the 64-bit precision of this long double.
  long double v =
      std::ldexp(static_cast<long double>(x.mantissa), x.exponent - 16446);
  return x.negative ? -v : v;
}

Extended FromLong(long double v) {
  Extended x;
  x.negative = std::signbit(v);
  if (v == 0) return x;
  int e = 0;
  long double f = std::frexp(std::fabs(v), &e);  // f in [0.5, 1)
  // f * 2^64 is an integer from 2^63 up to below 2^64, so the cast drops nothing and the top bit
  // is set.
  x.mantissa = static_cast<std::uint64_t>(std::ldexp(f, 64));
  // frexp's exponent is one above that of a leading 1: 1.0 gives f = 0.5 and e = 1, hence 16383.
  x.exponent = e + 16382;
  return x;
}

TEST(ExtendedFpuCrossCheck, ProductsMatchTheFpu) {
  std::mt19937_64 random(2024);
  for (int i = 0; i < 1000000; ++i) {
    // Exponents run from 15383 to 17382, so a product stays far from the limits of long double and
    // rounding is all that is compared. Braced initialisers are evaluated in order, which keeps
    // the draws the same for a given seed.
    Extended a{(random() & 1) != 0,
               static_cast<std::int32_t>(16383 + random() % 2000) - 1000,
               random() | kTop};
    Extended b{(random() & 1) != 0,
               static_cast<std::int32_t>(16383 + random() % 2000) - 1000,
               random() | kTop};
    // Clears up to 63 low bits but leaves the top one. Short mantissas bring exact products and
    // ties, which full random ones hardly ever give.
    if (i % 3 == 0) b.mantissa &= ~std::uint64_t{0} << (random() % 64);
    volatile long double product = ToLong(a) * ToLong(b);
    ASSERT_EQ(Multiply(a, b), FromLong(product))
        << std::hex << a.mantissa << " * " << b.mantissa;
  }
}

TEST(ExtendedFpuCrossCheck, ConversionToDoubleMatchesTheFpu) {
  std::mt19937_64 random(7);
  for (int i = 0; i < 1000000; ++i) {
    // Exponents around the whole double range, denormals and overflow
    // included.
    Extended x{(random() & 1) != 0,
               static_cast<std::int32_t>(16383 - 1100 + random() % 2200),
               random() | kTop};
    if (i % 2 == 0) x.mantissa &= ~std::uint64_t{0} << (random() % 64);
    volatile long double v = ToLong(x);
    double expected = static_cast<double>(v);
    bool overflow = false;
    ASSERT_EQ(BitsOf(ExtendedToDouble(x, &overflow)), BitsOf(expected))
        << std::hex << x.mantissa << " exponent " << std::dec << x.exponent;
    ASSERT_EQ(overflow, std::isinf(expected));
  }
}

TEST(ExtendedFpuCrossCheck, ScalingMatchesTheFpu) {
  std::mt19937_64 random(99);
  for (int i = 0; i < 300000; ++i) {
    std::uint64_t digits = random() % 1000000000000000000;
    int p = static_cast<int>(random() % 700) - 350;
    long double v = static_cast<long double>(digits);
    int magnitude = p < 0 ? -p : p;
    // Takes the octal digits of p from the lowest up, rounding after each factor. p = -350 is
    // octal 536, so the factors are 10^-6, 10^-24 and 10^-320. Another order could round
    // differently and fail the exact comparison below.
    for (int g = 0; magnitude != 0; ++g, magnitude >>= 3) {
      int d = magnitude & 7;
      if (d == 0) continue;
      int n = d << (3 * g);
      // The factors come from the code under test, so this checks the products and their order,
      // not the powers themselves.
      volatile long double product =
          v * ToLong(NearestPowerOfTen(p < 0 ? -n : n));
      v = product;
    }
    Extended x = ScaleByPowerOfTen(ExtendedFromUint64(digits), p);
    ASSERT_EQ(x, FromLong(v)) << digits << "E" << p;
  }
}

#endif

}  // namespace
}  // namespace kalendrix
