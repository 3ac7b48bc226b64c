// The whole program in-process on the in-memory platform, driven by an
// arbitrary stream of keystrokes.
//
// Input layout:
//   byte 0: bit 0 redirects standard output; bits 1-3 choose the screen
//           size (mostly 80 x 25; 7 takes columns and rows from bytes 2, 3);
//   byte 1: the rhythm of typing: 0 types every key ahead before the run;
//           otherwise it seeds the sizes of the batches in which the keys
//           arrive (mostly single keys, now and then a burst of up to 32,
//           which the line editor gathers);
//   then (character code, scan code) pairs.
//
// The run ends with the program's own end or when it waits for a key that
// the script lacks; anything else (an escaping exception, a sanitizer
// report, a title block changed by a key) is a fault.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <string_view>
#include <vector>

#include "app/run.hpp"
#include "tests/support/memory_platform.hpp"

namespace kalendrix {
namespace {

struct Geometry {
  int width;
  int height;
};

Geometry ChooseGeometry(std::uint8_t flags, const std::uint8_t* data,
                        std::size_t size, std::size_t& used) {
  switch ((flags >> 1) & 7) {
    case 5:
      return {80, 50};
    case 6:
      return {132, 43};
    case 7:
      if (size >= used + 2) {
        const Geometry custom{1 + data[used] % 255, 1 + data[used + 1] % 255};
        used += 2;
        return custom;
      }
      return {80, 25};
    default:
      return {80, 25};
  }
}

// A small generator for the batch sizes, so that the fuzzer steers them
// through one byte.
class Rhythm {
 public:
  explicit Rhythm(std::uint8_t seed) : state_(0x9E3779B9u ^ seed) {}
  std::size_t NextBatch() {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 17;
    state_ ^= state_ << 5;
    if (state_ % 4 != 0) return 1;
    return 1 + (state_ >> 8) % 32;
  }

 private:
  std::uint32_t state_;
};

[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "fuzz_keystrokes: %s\n", what);
  std::abort();
}

// The rows of the title block: blanks up to column 15, the text from there.
constexpr std::size_t kTitleColumn = 15;
struct TitleRow {
  int row;
  std::string_view text;
};
constexpr TitleRow kTitleRows[] = {
    {3, "      ***   KALENDRIX   ***"},
    {5, "                  by Tessivar"},
    {8, "Enter Starting and Ending Dates as ( Month, Day, Year ) ..."},
};

// The title block is drawn before the first key is read and lies above the
// viewport, so no key of the dialogue may change it. Only the end of the
// run may: the line ends of the break and of the fatal report go to the
// console's own cursor, which moves the whole screen up at its last row.
// So the block is checked when the end of the run begins (it throws the
// type-ahead away or pauses first) and, if the run did not end, at the
// last key wait. A change that a later key would undo is not worth the
// cost of a check at every key.
class CheckedPlatform final : public MemoryPlatform {
 public:
  CheckedPlatform(int width, int height, bool check)
      : MemoryPlatform(width, height), check_(check) {}

  void DiscardTypeAhead() override {
    CheckTitleBlock();
    check_ = false;
    MemoryPlatform::DiscardTypeAhead();
  }
  void Pause() override {
    CheckTitleBlock();
    check_ = false;
    MemoryPlatform::Pause();
  }

  void CheckTitleBlock() const {
    if (!check_) return;
    // Cell by cell, with no row text built.
    const std::span<const Cell> screen = cells();
    const auto width = static_cast<std::size_t>(Width());
    for (const TitleRow& title : kTitleRows) {
      const std::span<const Cell> row =
          screen.subspan(static_cast<std::size_t>(title.row - 1) * width,
                         kTitleColumn - 1 + title.text.size());
      for (std::size_t i = 0; i < row.size(); ++i) {
        const char expected =
            i < kTitleColumn - 1 ? ' ' : title.text[i - (kTitleColumn - 1)];
        if (row[i].character != static_cast<std::uint8_t>(expected)) {
          Fail("the title block was overwritten");
        }
      }
    }
  }

 private:
  bool check_;
};

}  // namespace
}  // namespace kalendrix

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  using namespace kalendrix;
  if (size < 2) return 0;
  const std::uint8_t flags = data[0];
  const std::uint8_t rhythm_seed = data[1];
  std::size_t used = 2;
  const Geometry geometry = ChooseGeometry(flags, data, size, used);
  const bool output_redirected = (flags & 1) != 0;

  std::vector<Keystroke> keys;
  keys.reserve((size - used) / 2);
  for (; used + 1 < size; used += 2) {
    keys.push_back(Keystroke{data[used], data[used + 1]});
  }

  // With standard output redirected the title block goes there, not to the
  // screen.
  CheckedPlatform platform(
      geometry.width, geometry.height,
      !output_redirected && geometry.width >= 80 && geometry.height >= 25);
  platform.SetStdoutRedirected(output_redirected);
  if (rhythm_seed == 0) {
    platform.TypeKeys(keys);
  } else {
    Rhythm rhythm(rhythm_seed);
    for (std::size_t next = 0; next < keys.size();) {
      const std::size_t count =
          std::min(rhythm.NextBatch(), keys.size() - next);
      platform.TypeLater(std::span(keys).subspan(next, count));
      next += count;
    }
  }

  try {
    const ProcessEnd end = RunProgram(platform);
    if (end.status != 0 || !end.status_set)
      Fail("a run ended without status 0");
  } catch (const ScriptExhausted&) {
    // The program waits for a key that was never typed: it would wait on.
  }
  platform.CheckTitleBlock();
  return 0;
}
