#include "numeric/extended.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstring>
#include <vector>

namespace kalendrix {
namespace {

__extension__ typedef unsigned __int128 Uint128;

constexpr std::uint64_t kTopBit = std::uint64_t{1} << 63;
// value = mantissa * 2^(exponent - kMantissaOffset)
constexpr std::int32_t kMantissaOffset = kExtendedBias + 63;

Extended Zero(bool negative) { return Extended{negative, 0, 0}; }

// Rounds a mantissa whose dropped bits are `rest` (the first of them, the
// halfway bit, at the top of `rest`) to the nearest, ties to even. Returns
// true when the rounding carried out of the 64 bits; the mantissa is then
// 2^63 and the exponent must rise by one.
bool RoundMantissa(std::uint64_t& mantissa, std::uint64_t rest) {
  if (rest > kTopBit || (rest == kTopBit && (mantissa & 1) != 0)) {
    ++mantissa;
    if (mantissa == 0) {
      mantissa = kTopBit;
      return true;
    }
  }
  return false;
}

Extended Finish(bool negative, std::int64_t exponent, std::uint64_t mantissa) {
  if (exponent < -kExtendedExponentLimit) return Zero(negative);
  exponent = std::min<std::int64_t>(exponent, kExtendedExponentLimit);
  return Extended{negative, static_cast<std::int32_t>(exponent), mantissa};
}

// Unsigned integers of any size, least significant limb first, just enough
// to find the extended values nearest to powers of ten exactly.
using BigInt = std::vector<std::uint64_t>;

void Trim(BigInt& a) {
  while (!a.empty() && a.back() == 0) a.pop_back();
}

BigInt Product(const BigInt& a, const BigInt& b) {
  BigInt r(a.size() + b.size(), 0);
  for (std::size_t i = 0; i < a.size(); ++i) {
    std::uint64_t carry = 0;
    for (std::size_t j = 0; j < b.size(); ++j) {
      Uint128 t = Uint128{a[i]} * b[j] + r[i + j] + carry;
      r[i + j] = static_cast<std::uint64_t>(t);
      carry = static_cast<std::uint64_t>(t >> 64);
    }
    r[i + b.size()] = carry;
  }
  Trim(r);
  return r;
}

BigInt BigPowerOfTen(int n) {
  BigInt result{1};
  BigInt base{10};
  for (; n > 0; n >>= 1) {
    if ((n & 1) != 0) result = Product(result, base);
    if (n > 1) base = Product(base, base);
  }
  return result;
}

std::int64_t BitLength(const BigInt& a) {
  if (a.empty()) return 0;
  return static_cast<std::int64_t>(a.size()) * 64 - std::countl_zero(a.back());
}

bool Bit(const BigInt& a, std::int64_t i) {
  if (i < 0) return false;
  auto limb = static_cast<std::size_t>(i / 64);
  return limb < a.size() && ((a[limb] >> (i % 64)) & 1) != 0;
}

bool AnyBitBelow(const BigInt& a, std::int64_t i) {
  for (std::int64_t k = 0; k < i; ++k) {
    if (Bit(a, k)) return true;
  }
  return false;
}

int Compare(const BigInt& a, const BigInt& b) {
  if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
  for (std::size_t i = a.size(); i-- > 0;) {
    if (a[i] != b[i]) return a[i] < b[i] ? -1 : 1;
  }
  return 0;
}

// a -= b, for a >= b.
void Subtract(BigInt& a, const BigInt& b) {
  std::uint64_t borrow = 0;
  for (std::size_t i = 0; i < a.size(); ++i) {
    std::uint64_t bi = i < b.size() ? b[i] : 0;
    std::uint64_t d = a[i] - bi - borrow;
    borrow = (a[i] < bi || (a[i] == bi && borrow != 0)) ? 1 : 0;
    a[i] = d;
  }
  Trim(a);
}

void Double(BigInt& a) {
  std::uint64_t carry = 0;
  for (std::uint64_t& limb : a) {
    std::uint64_t next = limb >> 63;
    limb = (limb << 1) | carry;
    carry = next;
  }
  if (carry != 0) a.push_back(carry);
}

// 10^n, n >= 0: the top 64 bits of the exact integer, rounded.
Extended NearestToPowerOfTen(const BigInt& power) {
  std::int64_t length = BitLength(power);
  std::uint64_t mantissa = 0;
  for (std::int64_t i = 0; i < 64; ++i) {
    mantissa = (mantissa << 1) | (Bit(power, length - 1 - i) ? 1 : 0);
  }
  // The dropped bits, reduced to a halfway bit and a sticky bit.
  std::int64_t dropped = length - 64;
  std::uint64_t rest = 0;
  if (dropped > 0) {
    rest = (Bit(power, dropped - 1) ? kTopBit : 0) |
           (AnyBitBelow(power, dropped - 1) ? 1 : 0);
  }
  std::int64_t exponent = length + kExtendedBias - 1;
  if (RoundMantissa(mantissa, rest)) ++exponent;
  return Finish(false, exponent, mantissa);
}

// 10^-n, n >= 1: the first 64 bits of 1 / 10^n by long division, rounded
// by the remainder.
Extended NearestToReciprocal(const BigInt& power) {
  std::int64_t length = BitLength(power);
  // power lies strictly between 2^(length-1) and 2^length (it is no power of
  // two), so 2^(length-1+64) / power has exactly 64 bits.
  BigInt remainder(static_cast<std::size_t>((length - 1) / 64) + 1, 0);
  remainder.back() = std::uint64_t{1} << ((length - 1) % 64);
  std::uint64_t quotient = 0;
  for (int i = 0; i < 64; ++i) {
    Double(remainder);
    quotient <<= 1;
    if (Compare(remainder, power) >= 0) {
      Subtract(remainder, power);
      quotient |= 1;
    }
  }
  Double(remainder);
  int half = Compare(remainder, power);  // remainder against power / 2
  std::uint64_t rest = half < 0 ? 0 : (half == 0 ? kTopBit : kTopBit | 1);
  std::int64_t exponent = kExtendedBias - length;
  if (RoundMantissa(quotient, rest)) ++exponent;
  return Finish(false, exponent, quotient);
}

Extended ComputeNearestPowerOfTen(int n) {
  if (n == 0) return Extended{false, kExtendedBias, kTopBit};
  BigInt power = BigPowerOfTen(n < 0 ? -n : n);
  return n > 0 ? NearestToPowerOfTen(power) : NearestToReciprocal(power);
}

// The factors of the octal scheme: for each place 8^g and digit d from 1 to
// 7, the values nearest to 10^(d * 8^g) and to 10^(-d * 8^g).
constexpr int kOctalPlaces = 5;

struct OctalPlace {
  std::array<Extended, 8> up;
  std::array<Extended, 8> down;
};

OctalPlace BuildPlace(int g) {
  OctalPlace place;
  int step = 1 << (3 * g);
  BigInt unit = BigPowerOfTen(step);
  BigInt power{1};
  for (int d = 1; d <= 7; ++d) {
    power = Product(power, unit);
    place.up[d] = NearestToPowerOfTen(power);
    place.down[d] = NearestToReciprocal(power);
  }
  return place;
}

// The three lowest places, which the doubles and typed numbers use, as
// constants: the values that BuildPlace gives for them, written out so that
// no run spends its start working them out (the tests check each against
// the exact power).
constexpr std::array<OctalPlace, 3> kLowPlaces = {
    // 10^(d * 1) and 10^(-d * 1), d = 1 to 7
    OctalPlace{{{{},
                 {false, 16386, 0xA000000000000000},
                 {false, 16389, 0xC800000000000000},
                 {false, 16392, 0xFA00000000000000},
                 {false, 16396, 0x9C40000000000000},
                 {false, 16399, 0xC350000000000000},
                 {false, 16402, 0xF424000000000000},
                 {false, 16406, 0x9896800000000000}}},
               {{{},
                 {false, 16379, 0xCCCCCCCCCCCCCCCD},
                 {false, 16376, 0xA3D70A3D70A3D70A},
                 {false, 16373, 0x83126E978D4FDF3B},
                 {false, 16369, 0xD1B71758E219652C},
                 {false, 16366, 0xA7C5AC471B478423},
                 {false, 16363, 0x8637BD05AF6C69B6},
                 {false, 16359, 0xD6BF94D5E57A42BC}}}},
    // 10^(d * 8) and 10^(-d * 8), d = 1 to 7
    OctalPlace{{{{},
                 {false, 16409, 0xBEBC200000000000},
                 {false, 16436, 0x8E1BC9BF04000000},
                 {false, 16462, 0xD3C21BCECCEDA100},
                 {false, 16489, 0x9DC5ADA82B70B59E},
                 {false, 16515, 0xEB194F8E1AE525FD},
                 {false, 16542, 0xAF298D050E4395D7},
                 {false, 16569, 0x82818F1281ED44A0}}},
               {{{},
                 {false, 16356, 0xABCC77118461CEFD},
                 {false, 16329, 0xE69594BEC44DE15B},
                 {false, 16303, 0x9ABE14CD44753B53},
                 {false, 16276, 0xCFB11EAD453994BA},
                 {false, 16250, 0x8B61313BBABCE2C6},
                 {false, 16223, 0xBB127C53B17EC159},
                 {false, 16196, 0xFB158592BE068D2F}}}},
    // 10^(d * 64) and 10^(-d * 64), d = 1 to 7
    OctalPlace{{{{},
                 {false, 16595, 0xC2781F49FFCFA6D5},
                 {false, 16808, 0x93BA47C980E98CE0},
                 {false, 17020, 0xE070F78D3927556B},
                 {false, 17233, 0xAA7EEBFB9DF9DE8E},
                 {false, 17446, 0x81842F29F2CCE376},
                 {false, 17658, 0xC4C5E310AEF8AA17},
                 {false, 17871, 0x957A4AE1EBF7F3D4}}},
               {{{},
                 {false, 16170, 0xA87FEA27A539E9A5},
                 {false, 15957, 0xDDD0467C64BCE4A1},
                 {false, 15745, 0x91FF83775423CC06},
                 {false, 15532, 0xC0314325637A193A},
                 {false, 15319, 0xFD00B897478238D1},
                 {false, 15107, 0xA686E3E8B11B0858},
                 {false, 14894, 0xDB377599B6074245}}}},
};

// The two highest places are built on first use: only scales far beyond
// the doubles' need them, and the largest takes the longest to work out.
const OctalPlace& Place(int g) {
  if (g < static_cast<int>(kLowPlaces.size())) {
    return kLowPlaces[static_cast<std::size_t>(g)];
  }
  if (g == 3) {
    static const OctalPlace place = BuildPlace(3);
    return place;
  }
  static const OctalPlace place = BuildPlace(4);
  return place;
}

}  // namespace

Extended ExtendedFromDouble(double v) {
  std::uint64_t bits = 0;
  std::memcpy(&bits, &v, sizeof bits);
  bool negative = (bits >> 63) != 0;
  auto field = static_cast<std::int32_t>((bits >> 52) & 0x7FF);
  std::uint64_t fraction = bits & ((std::uint64_t{1} << 52) - 1);
  if (field == 0x7FF) {
    return Extended{negative, 0x7FFF, kTopBit | (fraction << 11)};
  }
  if (field == 0) {
    if (fraction == 0) return Zero(negative);
    int shift = std::countl_zero(fraction);
    // fraction * 2^-1074
    return Extended{negative, kMantissaOffset - 1074 - shift,
                    fraction << shift};
  }
  // (2^52 + fraction) * 2^(field - 1075)
  return Extended{negative, field + kMantissaOffset - 1075 - 11,
                  ((std::uint64_t{1} << 52) | fraction) << 11};
}

Extended ExtendedFromUint64(std::uint64_t n) {
  if (n == 0) return Zero(false);
  int shift = std::countl_zero(n);
  return Extended{false, kMantissaOffset - shift, n << shift};
}

Extended Multiply(Extended a, Extended b) {
  bool negative = a.negative != b.negative;
  if (a.mantissa == 0 || b.mantissa == 0) return Zero(negative);
  Uint128 product = Uint128{a.mantissa} * b.mantissa;
  // Both factors lie in [2^63, 2^64), so the product lies in [2^126, 2^128).
  std::int64_t exponent =
      std::int64_t{a.exponent} + b.exponent - kMantissaOffset + 64;
  if ((product >> 127) == 0) {
    product <<= 1;
    --exponent;
  }
  auto mantissa = static_cast<std::uint64_t>(product >> 64);
  if (RoundMantissa(mantissa, static_cast<std::uint64_t>(product))) ++exponent;
  return Finish(negative, exponent, mantissa);
}

Extended NearestPowerOfTen(int n) {
  if (n > kMaxDecimalScale) {
    return Extended{false, kExtendedExponentLimit, kTopBit};
  }
  if (n < -kMaxDecimalScale) {
    return Extended{false, -kExtendedExponentLimit, kTopBit};
  }
  // The factors of the octal scheme are kept; any other power is worked out
  // when asked for.
  int magnitude = n < 0 ? -n : n;
  for (int g = 0; g < kOctalPlaces; ++g) {
    int step = 1 << (3 * g);
    if (magnitude % step == 0 && magnitude / step >= 1 &&
        magnitude / step <= 7) {
      const OctalPlace& place = Place(g);
      return n > 0 ? place.up[magnitude / step] : place.down[magnitude / step];
    }
  }
  return ComputeNearestPowerOfTen(n);
}

Extended ScaleByPowerOfTen(Extended x, int p) {
  if (p == 0 || x.mantissa == 0) return x;
  std::int64_t magnitude = p < 0 ? -std::int64_t{p} : std::int64_t{p};
  if (magnitude > kMaxDecimalScale) {
    if (p < 0) return Zero(x.negative);
    return Extended{x.negative, kExtendedExponentLimit, x.mantissa};
  }
  for (int g = 0; magnitude != 0; ++g, magnitude >>= 3) {
    auto digit = static_cast<std::size_t>(magnitude & 7);
    if (digit == 0) continue;
    const OctalPlace& place = Place(g);
    x = Multiply(x, p > 0 ? place.up[digit] : place.down[digit]);
  }
  return x;
}

double ExtendedToDouble(Extended x, bool* overflow) {
  if (overflow != nullptr) *overflow = false;
  std::uint64_t sign = x.negative ? kTopBit : 0;
  std::uint64_t bits = sign;
  if (x.mantissa != 0) {
    // The value lies in [2^top, 2^(top+1)).
    std::int64_t top = std::int64_t{x.exponent} - kExtendedBias;
    // Bits of the mantissa dropped: 11 for a normal double, more for a
    // denormal, whose last bit stands at 2^-1074.
    std::int64_t shift = top >= -1022 ? 11 : -top - 1011;
    if (shift <= 64) {
      std::uint64_t kept = shift == 64 ? 0 : x.mantissa >> shift;
      std::uint64_t rest = x.mantissa << (64 - shift);
      RoundMantissa(kept, rest);  // kept < 2^53: no carry out of 64 bits
      if (top >= -1022) {
        if (kept == std::uint64_t{1} << 53) {
          kept >>= 1;
          ++top;
        }
        if (top > 1023) {
          if (overflow != nullptr) *overflow = true;
          bits = sign | (std::uint64_t{0x7FF} << 52);
        } else {
          bits = sign | (static_cast<std::uint64_t>(top + 1023) << 52) |
                 (kept & ((std::uint64_t{1} << 52) - 1));
        }
      } else {
        // A denormal: kept * 2^-1074; a carry up to 2^52 is exactly the
        // least normal double's encoding.
        bits = sign | kept;
      }
    }
  }
  double result = 0;
  std::memcpy(&result, &bits, sizeof result);
  return result;
}

}  // namespace kalendrix
