// The decimal digits of a non-negative number, written without allocating,
// so that even a signal handler can use them.
#pragma once

#include <array>
#include <string_view>

namespace kalendrix {

// Holds the digits of one number; view() gives them, most significant first.
class DecimalDigits {
 public:
  explicit constexpr DecimalDigits(int n) {
    do {
      digits_[--start_] = static_cast<char>('0' + n % 10);
      n /= 10;
    } while (n > 0 && start_ > 0);
  }
  constexpr std::string_view view() const {
    return std::string_view(digits_.data() + start_, digits_.size() - start_);
  }

 private:
  std::array<char, 10> digits_{};
  std::size_t start_ = digits_.size();
};

}  // namespace kalendrix
