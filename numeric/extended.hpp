// Floating-point arithmetic with a 64-bit significand, the 80-bit extended
// format of the PC's numeric coprocessor, done in plain integer arithmetic.
// The printed digits of a double and the value of a typed decimal number are
// defined by products in this format, rounded to the nearest with ties to
// even; doing them in software gives the same digits on every machine,
// whatever its own long double is.
#pragma once

#include <cstdint>

namespace kalendrix {

// value = (negative ? -1 : 1) * mantissa * 2^(exponent - 16446). The mantissa
// holds the integer bit: its top bit is set for every nonzero value, and zero
// has mantissa 0 (its exponent and sign then carry no meaning for the value,
// though the sign is kept, as a signed zero).
//
// `exponent` is the biased exponent of the 80-bit format (bias 16383). It is
// not confined to that format's 1..32766: products may go beyond it in
// either direction, so a chain of products that leaves the format's range and
// comes back loses nothing. Exponents are held within +-kExtendedExponentLimit;
// a product above that saturates there (a magnitude far beyond every double),
// one below it becomes zero.
struct Extended {
  bool negative = false;
  std::int32_t exponent = 0;
  std::uint64_t mantissa = 0;
  friend bool operator==(const Extended&, const Extended&) = default;
};

inline constexpr std::int32_t kExtendedBias = 16383;
inline constexpr std::int32_t kExtendedExponentLimit = 1 << 30;

// The largest |n| for which NearestPowerOfTen and ScaleByPowerOfTen follow
// their definitions (five octal digits).
inline constexpr int kMaxDecimalScale = 32767;

// Exact for every finite double, denormals included. Infinity and NaN are
// mapped as the 80-bit format encodes them (exponent 32767, mantissa with the
// integer bit and the double's payload); this arithmetic gives them no
// meaning of their own, and ExtendedToDouble turns them into an infinity.
Extended ExtendedFromDouble(double v);

// Exact for every value.
Extended ExtendedFromUint64(std::uint64_t n);

// The product, rounded to 64 significant bits, to the nearest, ties to even.
Extended Multiply(Extended a, Extended b);

// The extended value nearest to 10^n, worked out exactly (no ties occur), for
// |n| <= kMaxDecimalScale. Beyond that the result is a magnitude outside every
// finite or nonzero double: the saturated exponent for n > 0, and for n < 0
// the least exponent.
Extended NearestPowerOfTen(int n);

// x * 10^p formed as products: for each octal digit d of |p|, from the lowest
// (places 8^0, 8^1, 8^2, ...), skipping zero digits, x is multiplied by
// NearestPowerOfTen(d * 8^g) when p > 0, or by NearestPowerOfTen(-d * 8^g)
// when p < 0, each product rounded as Multiply rounds. For |p| above
// kMaxDecimalScale a nonzero x gives a magnitude beyond every double (p > 0,
// saturated exponent) or a signed zero (p < 0).
Extended ScaleByPowerOfTen(Extended x, int p);

// Rounded to double, to the nearest, ties to even, denormals included; a
// magnitude of at most half the least denormal gives a signed zero.
// When the magnitude rounds beyond the largest double the result is an
// infinity of the value's sign. `*overflow`, when given, is set to whether
// that happened.
double ExtendedToDouble(Extended x, bool* overflow = nullptr);

}  // namespace kalendrix
