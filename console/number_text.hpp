// The texts that printed numbers become. Every text begins with its sign
// position ("-" for a negative value, a space otherwise) and carries no
// trailing space; the print operations add that.
#pragma once

#include <cstdint>
#include <string>

namespace kalendrix {

// The decimal digits of the value, "-2147483648" to " 2147483647".
std::string FormatLong(std::int32_t v);

// At most 7 significant digits: the exact value rounded to 7 digits, halfway
// away from zero; the exponent form ("1.234568E+07") once the rounded value
// reaches 10^7 or its last digit lies below the seventh decimal place.
std::string FormatSingle(float v);

// At most 16 significant digits, from SixteenDigits; the exponent form with
// "D" ("7.099999999999999D-02") once the value reaches 10^16 or its last
// digit lies below the sixteenth decimal place.
std::string FormatDouble(double v);

// Sixteen decimal digits d1..d16 (as the integer d1d2...d16, from 10^15 to
// 10^16 - 1) and a decimal exponent, with |v| close to 0.d1d2...d16 *
// 10^exponent.
struct DoubleDigits {
  std::uint64_t digits = 0;
  int exponent = 0;
  friend bool operator==(const DoubleDigits&, const DoubleDigits&) = default;
};

// The digits of a nonzero finite double as the extended arithmetic gives
// them: |v| scaled by a power of ten into [0.1, 1) through products rounded
// to 64 bits, then a small bias added and the digits cut off. This is not a
// correctly rounded conversion: a value lying within a hair of a halfway
// point may go either way, and the printed texts depend on exactly that.
DoubleDigits SixteenDigits(double v);

}  // namespace kalendrix
