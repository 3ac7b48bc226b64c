// The conversion of one entry item on arbitrary texts. Byte 0 chooses the
// start position; the rest is the text, with 0 bytes made into 1, since an
// entry text holds only the codes 1 to 255.
//
// Checked: the conversion either gives a position within the text, not
// before the start, or raises "Overflow" or "Type mismatch" and nothing
// else; a plain decimal integer gives exactly its value, or "Overflow" when
// it does not fit in 32 bits; and a second conversion of the same text
// gives the same outcome.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "dialogue/entry_item.hpp"
#include "runtime/messages.hpp"
#include "tests/support/item_outcome.hpp"

namespace kalendrix {
namespace {

[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "fuzz_entry_item: %s\n", what);
  std::abort();
}

// The value of an item that is only an optional sign and up to 12 decimal
// digits, with nothing after it; nothing for any other text.
std::optional<std::int64_t> PlainInteger(std::string_view item) {
  bool negative = false;
  if (!item.empty() && (item.front() == '-' || item.front() == '+')) {
    negative = item.front() == '-';
    item.remove_prefix(1);
  }
  if (item.empty() || item.size() > 12) return std::nullopt;
  std::int64_t value = 0;
  for (const char c : item) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  return negative ? -value : value;
}

}  // namespace
}  // namespace kalendrix

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  using namespace kalendrix;
  if (size < 1) return 0;
  std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
  for (char& c : text) {
    if (c == '\0') c = '\1';
  }
  const std::size_t start = data[0] % (text.size() + 1);

  const Outcome outcome = Convert(text, start);
  if (outcome.error != 0) {
    if (outcome.error != message::kOverflow &&
        outcome.error != message::kTypeMismatch) {
      Fail("an error other than Overflow or Type mismatch");
    }
  } else if (outcome.next < start || outcome.next > text.size()) {
    Fail("the position left the text");
  }
  if (!(Convert(text, start) == outcome)) Fail("a second conversion differs");

  if (const std::optional<std::int64_t> plain =
          PlainInteger(std::string_view(text).substr(start))) {
    const bool fits = *plain >= INT32_MIN && *plain <= INT32_MAX;
    if (fits && (outcome.error != 0 || outcome.value != *plain ||
                 outcome.next != text.size())) {
      Fail("a plain integer converted to another value");
    }
    if (!fits && outcome.error != message::kOverflow) {
      Fail("a plain integer beyond 32 bits did not overflow");
    }
  }
  return 0;
}
