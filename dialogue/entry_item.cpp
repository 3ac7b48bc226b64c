#include "dialogue/entry_item.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "numeric/extended.hpp"

namespace kalendrix {
namespace {

// A floating-point item keeps its first 18 significant digits; later ones
// are dropped (not rounded) but still count for the magnitude. A significand
// below this bound has fewer than 18 digits and takes one more.
constexpr int kKeptDigits = 18;
constexpr std::uint64_t kKeptBound = 100'000'000'000'000'000;

// Beyond these powers of ten every nonzero significand of at most 18 digits
// is above the largest double (1 * 10^512) or below half the smallest
// denormal (10^18 * 10^-512), so the scaling need not be done.
constexpr std::int64_t kLargestScale = 511;
constexpr std::int64_t kSmallestScale = -511;

// Exponent digits and dropped integer digits are counted up to this bound,
// far beyond any scale that matters and far below the int64 limit, so that
// no digit string can overflow the count.
constexpr std::int64_t kCountCap = std::int64_t{1} << 60;

constexpr bool IsBlank(unsigned char c) {
  return c == ' ' || c == '\t' || c == '\n';
}

constexpr unsigned char ToUpper(unsigned char c) {
  return c >= 'a' && c <= 'z' ? static_cast<unsigned char>(c - 'a' + 'A') : c;
}

// The value of `c` as a digit of `radix` (8, 10 or 16), or -1.
constexpr int DigitValue(unsigned char c, int radix) {
  int value = -1;
  if (c >= '0' && c <= '9') {
    value = c - '0';
  } else if (radix == 16 && ToUpper(c) >= 'A' && ToUpper(c) <= 'F') {
    value = ToUpper(c) - 'A' + 10;
  }
  return value < radix ? value : -1;
}

constexpr std::int64_t SaturatingAdd(std::int64_t count, std::int64_t step) {
  return std::clamp(count + step, -kCountCap, kCountCap);
}

// Reading position in the entry text; past the end it sees 0 bytes.
class Reader {
 public:
  Reader(std::string_view text, std::size_t position)
      : text_(text), position_(std::min(position, text.size())) {}

  unsigned char Peek() const {
    return position_ < text_.size()
               ? static_cast<unsigned char>(text_[position_])
               : 0;
  }
  void Advance() {
    if (position_ < text_.size()) ++position_;
  }
  void SkipBlanks() {
    while (IsBlank(Peek())) Advance();
  }
  // Takes the decimal digits from the position on, at most 18 of them, and
  // gives their value, which is below 10^18. A decimal number keeps at least
  // its first 18 digits whole, zeros in front or not, so the rest of its
  // scan goes on from these as if it had taken them itself.
  std::uint64_t TakeDigits() {
    const std::size_t stop = std::min(
        text_.size(), position_ + static_cast<std::size_t>(kKeptDigits));
    std::uint64_t value = 0;
    std::size_t p = position_;
    for (; p < stop; ++p) {
      const std::uint64_t digit =
          static_cast<unsigned char>(text_[p]) - std::uint64_t{'0'};
      if (digit > 9) break;
      value = value * 10 + digit;
    }
    position_ = p;
    return value;
  }
  std::size_t position() const { return position_; }

 private:
  std::string_view text_;
  std::size_t position_;
};

bool InInt16(std::int64_t v) { return v >= -32768 && v <= 32767; }

// "&H...", "&O..." or "&...": the prefix, an optional sign and the digits,
// with no blank among them, then an optional type suffix right behind.
std::int32_t ReadRadixNumber(Reader& reader, ErrorRaiser& errors) {
  reader.Advance();  // the "&"
  int radix = 8;
  if (ToUpper(reader.Peek()) == 'H') {
    radix = 16;
    reader.Advance();
  } else if (ToUpper(reader.Peek()) == 'O') {
    reader.Advance();
  }
  bool negative = false;
  if (reader.Peek() == '+' || reader.Peek() == '-') {
    negative = reader.Peek() == '-';
    reader.Advance();
  }

  // The digits are all consumed even once they pass 32 bits, so that the
  // item ends where the user's number ends.
  std::uint64_t digits = 0;
  bool too_wide = false;
  for (int d; (d = DigitValue(reader.Peek(), radix)) >= 0; reader.Advance()) {
    if (too_wide) continue;
    digits = digits * static_cast<std::uint64_t>(radix) +
             static_cast<std::uint64_t>(d);
    too_wide = digits > 0xFFFFFFFFu;
  }

  const std::uint32_t bits =
      static_cast<std::uint32_t>(negative ? 0 - digits : digits);
  // Results that fit 16 bits are 16-bit two's-complement numbers, so that
  // "&HFFFF" is -1; the "&" suffix asks for the 32-bit reading instead.
  const std::int32_t short_reading = bits <= 0xFFFFu
                                         ? static_cast<std::int16_t>(bits)
                                         : static_cast<std::int32_t>(bits);

  std::int32_t value = short_reading;
  switch (reader.Peek()) {
    case '%':
      if (too_wide || !InInt16(short_reading)) {
        errors.FatalError(message::kTypeMismatch);
      }
      reader.Advance();
      break;
    case '&':
      // The digits and sign must give a 32-bit value without wrapping.
      if (too_wide || digits > (negative ? 0x80000000u : 0x7FFFFFFFu)) {
        errors.FatalError(message::kTypeMismatch);
      }
      value = static_cast<std::int32_t>(bits);
      reader.Advance();
      break;
    case '!':
    case '#':
      reader.Advance();
      break;
    default:
      break;
  }
  // Digits beyond 32 bits are refused rather than silently wrapped.
  if (too_wide) errors.FatalError(message::kOverflow);
  return value;
}

// A decimal number as scanned: the first significant digits with the power
// of ten that places them, and what the number's form says of its type.
struct DecimalNumber {
  bool negative = false;
  bool has_point = false;
  bool has_exponent_letter = false;
  bool has_digits = false;  // any digit in front of the exponent part
  std::uint64_t significand = 0;
  std::int64_t scale = 0;  // value = significand * 10^(scale + exponent)
  std::int64_t exponent = 0;
};

// The rest of a decimal number behind the digits in front of any blank or
// point, which Reader::TakeDigits took. Blanks are ignored anywhere inside
// it; the scan stops on the first other character that does not continue
// it, after the blanks that precede it.
void ScanDecimalRest(Reader& reader, DecimalNumber& number) {
  for (;; reader.Advance()) {
    reader.SkipBlanks();
    const unsigned char c = reader.Peek();
    if (c == '.') {
      if (number.has_point) break;  // a second point ends the number
      number.has_point = true;
      continue;
    }
    const int d = DigitValue(c, 10);
    if (d < 0) break;
    number.has_digits = true;
    if (number.significand == 0 && d == 0) {
      // Leading zeros: not significant, but behind the point they move the
      // first significant digit down.
      if (number.has_point) number.scale = SaturatingAdd(number.scale, -1);
    } else if (number.significand < kKeptBound) {
      number.significand = number.significand * 10 + static_cast<unsigned>(d);
      if (number.has_point) number.scale = SaturatingAdd(number.scale, -1);
    } else if (!number.has_point) {
      number.scale = SaturatingAdd(number.scale, 1);
    }
  }

  const unsigned char letter = ToUpper(reader.Peek());
  if (letter != 'E' && letter != 'D') return;
  number.has_exponent_letter = true;
  reader.Advance();
  reader.SkipBlanks();
  bool exponent_negative = false;
  if (reader.Peek() == '+' || reader.Peek() == '-') {
    exponent_negative = reader.Peek() == '-';
    reader.Advance();
  }
  for (;; reader.Advance()) {
    reader.SkipBlanks();
    const int d = DigitValue(reader.Peek(), 10);
    if (d < 0) break;
    number.exponent = number.exponent >= kCountCap / 10
                          ? kCountCap
                          : number.exponent * 10 + d;
  }
  if (exponent_negative) number.exponent = -number.exponent;
}

// Rounds to the nearest integer, an exact half to the even one; raises
// error 6 for a result outside the 32-bit range.
std::int32_t RoundToInt32(double value, ErrorRaiser& errors) {
  // -2147483648.5 still rounds to -2147483648; 2147483647.5 rounds up to
  // 2147483648. The comparisons also refuse a NaN.
  if (!(value >= -2147483648.5 && value < 2147483647.5)) {
    errors.FatalError(message::kOverflow);
  }
  double whole = std::floor(value);  // exact in this range
  const double fraction = value - whole;
  if (fraction > 0.5 || (fraction == 0.5 && std::fmod(whole, 2.0) != 0.0)) {
    whole += 1.0;
  }
  return static_cast<std::int32_t>(whole);
}

// A number that is not an exact integer literal: its first digits scaled by
// the power of ten in extended precision, rounded to double, then to an
// integer.
std::int32_t FloatingValue(const DecimalNumber& number, ErrorRaiser& errors) {
  if (number.significand == 0) return 0;
  const std::int64_t power = number.scale + number.exponent;
  if (power > kLargestScale) errors.FatalError(message::kOverflow);
  if (power < kSmallestScale) return 0;
  Extended x = ScaleByPowerOfTen(ExtendedFromUint64(number.significand),
                                 static_cast<int>(power));
  x.negative = number.negative;
  bool overflow = false;
  const double value = ExtendedToDouble(x, &overflow);
  if (overflow) errors.FatalError(message::kOverflow);
  return RoundToInt32(value, errors);
}

// The rest of a decimal number behind the digits that Reader::TakeDigits
// took, and its type suffix; gives its value.
std::int32_t FinishDecimalNumber(Reader& reader, DecimalNumber& number,
                                 ErrorRaiser& errors) {
  ScanDecimalRest(reader, number);
  // An integer literal in the 32-bit range has at most ten significant
  // digits, so the kept digits are then its whole magnitude.
  const std::uint64_t limit = number.negative ? 0x80000000u : 0x7FFFFFFFu;
  const bool exact_int32 = number.has_digits && !number.has_point &&
                           !number.has_exponent_letter && number.scale == 0 &&
                           number.significand <= limit;
  const std::int64_t literal =
      number.negative ? -static_cast<std::int64_t>(number.significand)
                      : static_cast<std::int64_t>(number.significand);

  // The suffix's condition is judged on the number's form before its value
  // is formed, so "3000000000%" is a type mismatch, not an overflow.
  switch (reader.Peek()) {
    case '%':
      if (!exact_int32 || !InInt16(literal)) {
        errors.FatalError(message::kTypeMismatch);
      }
      reader.Advance();
      break;
    case '&':
      if (!exact_int32) errors.FatalError(message::kTypeMismatch);
      reader.Advance();
      break;
    case '!':
    case '#':
      reader.Advance();
      break;
    default:
      break;
  }
  return exact_int32 ? static_cast<std::int32_t>(literal)
                     : FloatingValue(number, errors);
}

// A decimal number from its sign on.
std::int32_t ReadDecimalNumber(Reader& reader, ErrorRaiser& errors) {
  DecimalNumber number;
  if (reader.Peek() == '+' || reader.Peek() == '-') {
    number.negative = reader.Peek() == '-';
    reader.Advance();
  }
  const std::size_t start = reader.position();
  number.significand = reader.TakeDigits();
  number.has_digits = reader.position() != start;
  return FinishDecimalNumber(reader, number, errors);
}

// The rest of an item that is not digits alone: `digits` were taken from
// its first position `start` up to `reader`'s, and the scan goes on from
// there.
ConvertedItem ReadItemRest(Reader reader, std::size_t start,
                           std::uint64_t digits, ErrorRaiser& errors) {
  std::int32_t value = 0;
  if (reader.position() != start) {
    DecimalNumber number;
    number.significand = digits;
    number.has_digits = true;
    value = FinishDecimalNumber(reader, number, errors);
  } else {
    // No digit first: the item may begin with blanks, a sign or a radix
    // prefix.
    reader.SkipBlanks();
    value = reader.Peek() == '&' ? ReadRadixNumber(reader, errors)
                                 : ReadDecimalNumber(reader, errors);
  }
  reader.SkipBlanks();
  return {value, reader.position()};
}

}  // namespace

ConvertedItem ConvertInt32Item(std::string_view text, std::size_t position,
                               ErrorRaiser& errors) {
  Reader reader(text, position);
  const std::size_t start = reader.position();
  const std::uint64_t digits = reader.TakeDigits();
  // Most items are digits alone, right up to a comma or the text's end:
  // nothing follows them that could change their value.
  const unsigned char next = reader.Peek();
  if ((next == ',' || next == 0) && digits <= 0x7FFFFFFFu) {
    return {static_cast<std::int32_t>(digits), reader.position()};
  }
  return ReadItemRest(reader, start, digits, errors);
}

bool ConvertEntryItems(std::string_view text, ErrorRaiser& errors,
                       std::array<std::int32_t, 3>& values) {
  std::size_t position = 0;
  for (std::size_t item = 0; item < values.size(); ++item) {
    // A comma in front of the second and third item.
    if (item > 0) {
      if (position == text.size() || text[position] != ',') return false;
      ++position;
    }
    const ConvertedItem converted = ConvertInt32Item(text, position, errors);
    values[item] = converted.value;
    position = converted.next;
  }
  return position == text.size();  // nothing after the third
}

}  // namespace kalendrix
