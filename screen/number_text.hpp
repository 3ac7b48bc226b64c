// The texts that printed numbers become. Every text begins with its sign
// position ("-" for a negative value, a space otherwise) and carries no
// trailing space; the print operations add that.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <ostream>
#include <span>
#include <string_view>

namespace kalendrix {

// Room for the longest text of a single or double.
inline constexpr std::size_t kTextMost = 33;

// A number's text, held in place; the print operations add a blank to it.
class NumberText {
 public:
  // The longest text and the blank behind it.
  static constexpr std::size_t kCapacity = kTextMost + 1;

  NumberText() = default;
  NumberText(const char* begin, const char* end)
      : size_(std::min(static_cast<std::size_t>(end - begin), kCapacity)) {
    std::memcpy(chars_.data(), begin, size_);
  }

  // Makes the text `size` characters long (at most kCapacity) and gives
  // them to be written.
  char* Resize(std::size_t size) {
    size_ = std::min(size, kCapacity);
    return chars_.data();
  }
  void push_back(char c) {
    if (size_ < kCapacity) chars_[size_++] = c;
  }
  std::string_view view() const { return {chars_.data(), size_}; }
  operator std::string_view() const { return view(); }

  friend bool operator==(const NumberText& a, std::string_view b) {
    return a.view() == b;
  }
  friend std::ostream& operator<<(std::ostream& out, const NumberText& text) {
    return out << text.view();
  }

 private:
  // Only the first size_ are set.
  std::array<char, kCapacity> chars_;
  std::size_t size_ = 0;
};

// The decimal digits of the value, "-2147483648" to " 2147483647".
NumberText FormatLong(std::int32_t v);
// The same text in place: its length, and the text written as all of
// `out`, which is that long.
int LongTextLength(std::int32_t v);
void WriteLongText(std::int32_t v, std::span<char> out);

// At most 7 significant digits: the exact value rounded to 7 digits, halfway
// away from zero; the exponent form ("1.234568E+07") once the rounded value
// reaches 10^7 or its last digit lies below the seventh decimal place.
NumberText FormatSingle(float v);
// The same text written at `out`, which has room for kTextMost bytes; gives
// its end.
char* WriteSingleText(float v, char* out);

// At most 16 significant digits, from SixteenDigits; the exponent form with
// "D" ("7.099999999999999D-02") once the value reaches 10^16 or its last
// digit lies below the sixteenth decimal place.
NumberText FormatDouble(double v);
char* WriteDoubleText(double v, char* out);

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
DoubleDigits SixteenDigitsByExtendedSteps(double v);

// The same digits, for the values that the dialogue prints (a normal double
// below 2^53 with a decimal exponent from -3 to 15) from one exact product of
// the value's significand and a power of ten; the extended steps decide only
// where that product lies too near a digit's rounding point for it to tell,
// and for every other value.
DoubleDigits SixteenDigits(double v);

}  // namespace kalendrix
