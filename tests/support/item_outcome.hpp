// The outcome of one item conversion, for the tests and the fuzz target of
// the entry item: a value and position, or the code of the error raised.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ostream>
#include <string_view>

#include "dialogue/entry_item.hpp"
#include "runtime/messages.hpp"
#include "tests/support/throwing_raiser.hpp"

namespace kalendrix {

struct Outcome {
  std::int32_t value = 0;
  std::size_t next = 0;
  MessageCode error = 0;
  friend bool operator==(const Outcome&, const Outcome&) = default;
};

inline std::ostream& operator<<(std::ostream& out, const Outcome& outcome) {
  if (outcome.error != 0) {
    return out << "error 0x" << std::hex << outcome.error << std::dec;
  }
  return out << "value " << outcome.value << " next " << outcome.next;
}

inline Outcome Convert(std::string_view text, std::size_t position = 0) {
  ThrowingRaiser errors;
  try {
    const ConvertedItem item = ConvertInt32Item(text, position, errors);
    return {item.value, item.next, 0};
  } catch (const Raised& raised) {
    return {0, 0, raised.code};
  }
}

}  // namespace kalendrix
