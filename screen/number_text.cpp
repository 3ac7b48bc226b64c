#include "screen/number_text.hpp"

#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>

#include "numeric/extended.hpp"

namespace kalendrix {
namespace {

__extension__ typedef unsigned __int128 Uint128;

constexpr int kSingleDigits = 7;
constexpr int kDoubleDigits = 16;
constexpr std::uint64_t kTenToThe16 = 10000000000000000;

// The bias that the digit method adds to the scaled value before cutting
// off its digits, in units of 2^-64.
constexpr std::uint64_t kDigitBias = 922;

// Copies `text` to `out` and gives the end.
char* Put(std::string_view text, char* out) {
  std::memcpy(out, text.data(), text.size());
  return out + text.size();
}

// The text of a value that is not a number or is infinite; the dialogue
// never prints one, so these only need to say plainly what they are.
char* WriteSpecialText(bool negative, bool infinite, char* out) {
  return Put(!infinite ? " NaN" : negative ? "-Inf" : " Inf", out);
}

char* WriteZero(char* out) { return Put(" 0", out); }

// The pairs of decimal digits "00" to "99", one after another.
constexpr std::array<char, 200> kDigitPairs = [] {
  std::array<char, 200> pairs{};
  for (int i = 0; i < 100; ++i) {
    pairs[2 * i] = static_cast<char>('0' + i / 10);
    pairs[2 * i + 1] = static_cast<char>('0' + i % 10);
  }
  return pairs;
}();

constexpr std::array<std::uint64_t, 20> kPowersOfTen = [] {
  std::array<std::uint64_t, 20> powers{};
  std::uint64_t power = 1;
  for (std::uint64_t& p : powers) {
    p = power;
    power *= 10;
  }
  return powers;
}();

// The number of decimal digits of `value`, at least one.
template <typename Unsigned>
int DecimalLength(Unsigned value) {
  constexpr int kMost = std::numeric_limits<Unsigned>::digits10 + 1;
  int length = 1;
  while (length < kMost && value >= kPowersOfTen[length]) ++length;
  return length;
}

// The same for a 32-bit value, in one test a digit from the shortest up,
// since most of the numbers printed have few digits.
int DecimalLength(std::uint32_t value) {
  int length = 1;
  for (std::uint32_t bound = 10; length < 10 && value >= bound; bound *= 10) {
    ++length;
  }
  return length;
}

// Writes the decimal digits of `value`, which is below 10^count, `count` of
// them with leading zeros, ending just before `end`, two at a time.
template <typename Unsigned>
void PutDigits(Unsigned value, int count, char* end) {
  for (; count >= 2; count -= 2) {
    const auto pair = static_cast<std::size_t>(2 * (value % 100));
    value /= 100;
    end -= 2;
    std::memcpy(end, &kDigitPairs[pair], 2);
  }
  if (count == 1) *--end = static_cast<char>('0' + value);  // one digit left
}

// The eight decimal digits of `value`, below 10^8, with leading zeros.
void PutEightDigits(std::uint32_t value, char* out) {
  const std::uint32_t high = value / 10000;
  const std::uint32_t low = value % 10000;
  std::memcpy(out, &kDigitPairs[2 * (high / 100)], 2);
  std::memcpy(out + 2, &kDigitPairs[2 * (high % 100)], 2);
  std::memcpy(out + 4, &kDigitPairs[2 * (low / 100)], 2);
  std::memcpy(out + 6, &kDigitPairs[2 * (low % 100)], 2);
}

// The number of digits of the sixteen at `figures` up to the last one that
// is not zero; the first is not zero.
int SignificantFigures(const char* figures) {
  constexpr std::uint64_t kZeros = 0x3030303030303030;
  std::uint64_t first = 0;
  std::uint64_t second = 0;
  std::memcpy(&first, figures, 8);
  std::memcpy(&second, figures + 8, 8);
  first ^= kZeros;
  second ^= kZeros;
  // The bytes stand in memory order, the last one highest.
  if (second != 0) return 16 - std::countl_zero(second) / 8;
  return 8 - std::countl_zero(first) / 8;
}

// The text of a nonzero value from its significant digits, written at
// `out`, which has room for kTextMost bytes; gives its end. `digits` holds
// `max_digits` of them (the first nonzero, at most 16), `exponent` is P with
// the value close to 0.d1d2... * 10^P.
//
// All sixteen places are written as figures, trailing zeros too, and each
// part of the text is copied as sixteen bytes: the bytes past a part's end
// are written over by the next part or lie past the text's end, inside its
// room.
char* Compose(bool negative, std::uint64_t digits, int max_digits, int exponent,
              char exponent_letter, char* out) {
  // The digits as sixteen figures, the first nonzero, the rest of the
  // buffer zeros as well.
  constexpr std::uint64_t kTenToThe8 = 100000000;
  const std::uint64_t sixteen =
      digits * kPowersOfTen[kDoubleDigits - max_digits];
  std::array<char, 2 * kDoubleDigits> figures;
  PutEightDigits(static_cast<std::uint32_t>(sixteen / kTenToThe8),
                 figures.data());
  PutEightDigits(static_cast<std::uint32_t>(sixteen % kTenToThe8),
                 figures.data() + 8);
  std::memset(figures.data() + kDoubleDigits, '0', kDoubleDigits);
  const int n = SignificantFigures(figures.data());

  *out++ = negative ? '-' : ' ';
  const int last_place = exponent - n;  // the last digit stands at 10^it
  if (exponent <= max_digits && last_place >= -max_digits) {
    if (exponent <= 0) {
      // The point, the zeros behind it (at most 15) and the figures.
      *out++ = '.';
      std::memset(out, '0', kDoubleDigits);
      out += -exponent;
      std::memcpy(out, figures.data(), kDoubleDigits);
      return out + n;
    }
    // The whole figures, with the zeros as far as the exponent goes; then
    // the point and the rest.
    std::memcpy(out, figures.data(), kDoubleDigits);
    if (exponent >= n) return out + exponent;
    out[exponent] = '.';
    std::memcpy(out + exponent + 1, figures.data() + exponent, kDoubleDigits);
    return out + n + 1;
  }
  *out++ = figures[0];
  if (n > 1) {
    *out++ = '.';
    std::memcpy(out, figures.data() + 1, kDoubleDigits);
    out += n - 1;
  }
  *out++ = exponent_letter;
  const int power = exponent - 1;
  *out++ = power < 0 ? '-' : '+';
  const int magnitude = power < 0 ? -power : power;
  const int width = magnitude >= 100 ? 3 : 2;
  PutDigits(static_cast<std::uint32_t>(magnitude), width, out + width);
  return out + width;
}

// The first eight significant digits of a positive finite float, cut off,
// with P for which the value is 0.d1d2...d8... * 10^P.
struct EightDigits {
  std::uint32_t digits = 0;
  int exponent = 0;
};

// The first eight digits of mantissa * 2^power in 64-bit arithmetic, for
// the powers where the whole part and ten times the fraction fit in 64
// bits; false for the others.
bool FirstEightDigitsIn64Bits(std::uint32_t mantissa, int power,
                              EightDigits& result) {
  constexpr int kMostPower = 39;    // mantissa < 2^24
  constexpr int kLeastPower = -60;  // fraction < 2^60, times ten < 2^64
  if (power > kMostPower || power < kLeastPower) return false;
  const int shift = power < 0 ? -power : 0;
  const std::uint64_t whole = power >= 0 ? std::uint64_t{mantissa} << power
                                         : std::uint64_t{mantissa} >> shift;
  const std::uint64_t mask = (std::uint64_t{1} << shift) - 1;
  std::uint64_t fraction = mantissa & mask;
  result = {};
  int count = 0;
  if (whole != 0) {
    const int length = DecimalLength(whole);
    result.exponent = length;
    if (length >= 8) {
      result.digits =
          static_cast<std::uint32_t>(whole / kPowersOfTen[length - 8]);
      return true;
    }
    result.digits = static_cast<std::uint32_t>(whole);
    count = length;
  }
  while (count < 8) {
    fraction *= 10;
    const auto digit = static_cast<std::uint32_t>(fraction >> shift);
    fraction &= mask;
    if (count == 0 && digit == 0) {
      --result.exponent;  // a leading zero of a value below 0.1
      continue;
    }
    result.digits = result.digits * 10 + digit;
    ++count;
  }
  return true;
}

EightDigits FirstEightDigits(float v) {
  std::uint32_t bits = 0;
  std::memcpy(&bits, &v, sizeof bits);
  auto field = static_cast<int>((bits >> 23) & 0xFF);
  std::uint32_t mantissa = bits & 0x7FFFFF;
  if (field != 0) mantissa |= 0x800000;
  // v = mantissa * 2^power
  int power = (field != 0 ? field : 1) - 150;
  if (EightDigits fast; FirstEightDigitsIn64Bits(mantissa, power, fast)) {
    return fast;
  }

  // The integer part as a 128-bit value (the largest float is below
  // 2^128) and the fraction as a 160-bit fixed point number in 32-bit
  // limbs, most significant first (the least float is 2^-149).
  Uint128 whole = 0;
  std::array<std::uint32_t, 5> fraction{};
  if (power >= 0) {
    whole = Uint128{mantissa} << power;
  } else {
    int shift = -power;
    if (shift < 32) whole = mantissa >> shift;
    std::uint64_t part =
        shift < 32 ? (mantissa & ((std::uint32_t{1} << shift) - 1)) : mantissa;
    // part * 2^(160 - shift): place it in the limbs.
    int position = 160 - shift;  // bit index of part's lowest bit
    for (int bit = 0; bit < 24; ++bit) {
      if (((part >> bit) & 1) == 0) continue;
      int index = position + bit;
      fraction[4 - index / 32] |= std::uint32_t{1} << (index % 32);
    }
  }

  EightDigits result;
  int count = 0;
  if (whole != 0) {
    std::array<char, 40> figures{};
    int length = 0;
    for (Uint128 w = whole; w != 0; w /= 10) {
      figures[length++] = static_cast<char>(w % 10);
    }
    result.exponent = length;
    for (; count < 8 && count < length; ++count) {
      result.digits = result.digits * 10 +
                      static_cast<std::uint32_t>(figures[length - 1 - count]);
    }
  }
  // Fraction digits: each multiplication by ten carries the next digit out
  // of the top limb.
  while (count < 8) {
    std::uint64_t carry = 0;
    for (int i = 4; i >= 0; --i) {
      std::uint64_t t = std::uint64_t{fraction[i]} * 10 + carry;
      fraction[i] = static_cast<std::uint32_t>(t);
      carry = t >> 32;
    }
    auto digit = static_cast<std::uint32_t>(carry);
    if (count == 0 && digit == 0 && whole == 0) {
      --result.exponent;  // a leading zero of a value below 0.1
      continue;
    }
    result.digits = result.digits * 10 + digit;
    ++count;
  }
  return result;
}

}  // namespace

namespace {

std::uint32_t Magnitude(std::int32_t v) {
  return v < 0 ? 0u - static_cast<std::uint32_t>(v)
               : static_cast<std::uint32_t>(v);
}

}  // namespace

int LongTextLength(std::int32_t v) { return 1 + DecimalLength(Magnitude(v)); }

void WriteLongText(std::int32_t v, std::span<char> out) {
  out[0] = v < 0 ? '-' : ' ';
  // The text is as long as the digits, so they are written from the last
  // on until the value is spent, two at a time.
  std::uint32_t value = Magnitude(v);
  char* end = out.data() + out.size();
  for (; value >= 100; value /= 100) {
    end -= 2;
    std::memcpy(end, &kDigitPairs[2 * (value % 100)], 2);
  }
  if (value >= 10) {
    std::memcpy(end - 2, &kDigitPairs[2 * value], 2);
  } else {
    end[-1] = static_cast<char>('0' + value);
  }
}

NumberText FormatLong(std::int32_t v) {
  const auto length = static_cast<std::size_t>(LongTextLength(v));
  NumberText text;
  WriteLongText(v, {text.Resize(length), length});
  return text;
}

char* WriteSingleText(float v, char* out) {
  if (std::isnan(v)) return WriteSpecialText(false, false, out);
  bool negative = std::signbit(v);
  if (std::isinf(v)) return WriteSpecialText(negative, true, out);
  if (v == 0) return WriteZero(out);
  // A whole number below 10^7 is its own rounding to seven digits, and its
  // text is its digits, as the weekday count always is.
  constexpr float kTenToThe7 = 10000000.0f;
  if (std::fabs(v) < kTenToThe7 && v == std::trunc(v)) {
    const auto whole = static_cast<std::int32_t>(v);
    const int length = LongTextLength(whole);
    WriteLongText(whole, {out, static_cast<std::size_t>(length)});
    return out + length;
  }
  EightDigits eight = FirstEightDigits(std::fabs(v));
  // Rounding to seven digits, halfway away from zero, needs only the eighth.
  std::uint32_t digits = eight.digits / 10;
  int exponent = eight.exponent;
  if (eight.digits % 10 >= 5) ++digits;
  if (digits == 10000000) {
    digits = 1000000;
    ++exponent;
  }
  return Compose(negative, digits, kSingleDigits, exponent, 'E', out);
}

NumberText FormatSingle(float v) {
  NumberText text;
  char* const start = text.Resize(NumberText::kCapacity);
  text.Resize(static_cast<std::size_t>(WriteSingleText(v, start) - start));
  return text;
}

namespace {

// The first estimate of the decimal exponent of a nonzero `a`, from its
// binary exponent and its top eight bits: never too large, and too small by
// at most one.
std::int64_t DecimalExponentEstimate(const Extended& a) {
  const std::int64_t b = a.exponent;
  const auto t = static_cast<std::int64_t>(a.mantissa >> 56);
  const std::int64_t numerator =
      19728 * b + 77 * (b / 256) + 154 * t - 323162868;
  return numerator >= 0 ? numerator / 65536 : -((-numerator + 65535) / 65536);
}

// The bias in units of the sixteenth digit, times 2^64: 922 * 2^-64 of the
// scaled value is 922 * 10^16 * 2^-64 of a last digit, just under one half.
constexpr std::uint64_t kBiasInDigits = kDigitBias * kTenToThe16;

// floor(m * 10^n * 2^-s + bias) for the exact product, where that is what
// the extended steps give too: false when the product lies so near the
// point where the bias carries into the next digit that their rounding
// errors could decide it. Those errors come from at most three
// multiplications by a power of ten and the powers' own roundings, each
// below 2^-64 of the value, so below 8 * Y units of 2^-64 of a last digit
// for a value Y in last digits, which is the margin kept.
bool BiasedFloor(std::uint64_t m, int n, int s, std::uint64_t& digits) {
  const Uint128 product = Uint128{m} * kPowersOfTen[n];
  // The whole last digits, and the part below them in units of 2^-64 (a
  // cut-off bit below that is far inside the margin). The dialogue's
  // figures have 0 < s < 64, where the halves of the product say it.
  std::uint64_t whole = 0;
  std::uint64_t fraction = 0;
  if (s > 0 && s < 64) {
    const auto low = static_cast<std::uint64_t>(product);
    const auto high = static_cast<std::uint64_t>(product >> 64);
    whole = (high << (64 - s)) | (low >> s);
    fraction = low << (64 - s);
  } else {
    whole = static_cast<std::uint64_t>(product >> s);
    const Uint128 rest = product & ((Uint128{1} << s) - 1);
    fraction = static_cast<std::uint64_t>(s >= 64 ? rest >> (s - 64)
                                                  : rest << (64 - s));
  }
  const std::uint64_t carry_at = ~std::uint64_t{0} - kBiasInDigits + 1;
  const std::uint64_t margin = 8 * whole + 8;
  const std::uint64_t distance =
      fraction >= carry_at ? fraction - carry_at : carry_at - fraction;
  if (distance <= margin) return false;
  digits = whole + (fraction >= carry_at ? 1 : 0);
  return true;
}

// The digits of a normal double below 2^53 whose estimated decimal
// exponent lies from -3 to 15, from exact products; false where the extended
// steps must decide.
bool SixteenDigitsFromProduct(double v, DoubleDigits& result) {
  std::uint64_t bits = 0;
  std::memcpy(&bits, &v, sizeof bits);
  const auto field = static_cast<int>((bits >> 52) & 0x7FF);
  // |v| = m * 2^-s
  const int s = 1075 - field;
  if (field == 0 || s < 0) return false;
  const std::uint64_t m =
      (bits & ((std::uint64_t{1} << 52) - 1)) | (std::uint64_t{1} << 52);
  const std::int64_t e =
      DecimalExponentEstimate({false, field + 15360, m << 11});
  // 10^(16 - e) and 10^(15 - e) must be whole and below 2^64.
  if (e > 15 || e < -3) return false;
  const int n = static_cast<int>(16 - e);
  std::uint64_t digits = 0;
  if (!BiasedFloor(m, n, s, digits)) return false;
  if (digits < kTenToThe16) {
    result = {digits, static_cast<int>(e)};
    return true;
  }
  // The estimate was one too small: one more place.
  if (!BiasedFloor(m, n - 1, s, digits)) return false;
  result = {digits, static_cast<int>(e + 1)};
  return true;
}

}  // namespace

DoubleDigits SixteenDigitsByExtendedSteps(double v) {
  Extended a = ExtendedFromDouble(v);
  a.negative = false;
  std::int64_t e = DecimalExponentEstimate(a);
  Extended f = ScaleByPowerOfTen(a, static_cast<int>(-e));
  // F >= 1 - 922 * 2^-64 (the mantissa 2^64 - 922 at exponent 16382): one
  // more place.
  if (f.exponent > 16382 ||
      (f.exponent == 16382 &&
       f.mantissa >= ~std::uint64_t{0} - kDigitBias + 1)) {
    f = Multiply(f, NearestPowerOfTen(-1));
    ++e;
  }
  // F now lies in [0.0625, 1), exponents 16379 to 16382; as a fixed point
  // number with 128 fractional bits it is the mantissa shifted left by 61 to
  // 64 places, and adding the bias there is exact.
  Uint128 g = Uint128{f.mantissa} << (f.exponent - 16318);
  g += Uint128{kDigitBias} << 64;
  // floor(G * 10^16), from the 192-bit product.
  Uint128 high = (g >> 64) * kTenToThe16;
  Uint128 low = static_cast<std::uint64_t>(g) * Uint128{kTenToThe16};
  auto digits = static_cast<std::uint64_t>((high + (low >> 64)) >> 64);
  return DoubleDigits{digits, static_cast<int>(e)};
}

DoubleDigits SixteenDigits(double v) {
  if (DoubleDigits fast; SixteenDigitsFromProduct(v, fast)) return fast;
  return SixteenDigitsByExtendedSteps(v);
}

char* WriteDoubleText(double v, char* out) {
  if (std::isnan(v)) return WriteSpecialText(false, false, out);
  bool negative = std::signbit(v);
  if (std::isinf(v)) return WriteSpecialText(negative, true, out);
  if (v == 0) return WriteZero(out);
  DoubleDigits sixteen = SixteenDigits(v);
  return Compose(negative, sixteen.digits, kDoubleDigits, sixteen.exponent, 'D',
                 out);
}

NumberText FormatDouble(double v) {
  NumberText text;
  char* const start = text.Resize(NumberText::kCapacity);
  text.Resize(static_cast<std::size_t>(WriteDoubleText(v, start) - start));
  return text;
}

}  // namespace kalendrix
