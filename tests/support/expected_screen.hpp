// The screen a test expects, cell for cell: the character and attribute of
// every cell of the display, so that a comparison sees a stray cell on any
// row, not only on the rows the test means to change.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/memory_platform.hpp"

namespace kalendrix {

class ExpectedScreen {
 public:
  // A blank screen in one attribute.
  explicit ExpectedScreen(std::uint8_t attribute, int width = 80,
                          int height = 25)
      : width_(width),
        height_(height),
        attribute_(attribute),
        cells_(static_cast<std::size_t>(width * height), Cell{' ', attribute}) {
  }

  // The text's bytes from row and column (from 1) on, in the screen's
  // attribute or the one given; a text that passes the right edge goes on
  // at the start of the next row.
  ExpectedScreen& Write(int row, int column, std::string_view text) {
    return Write(row, column, text, attribute_);
  }
  ExpectedScreen& Write(int row, int column, std::string_view text,
                        std::uint8_t attribute) {
    int index = (row - 1) * width_ + (column - 1);
    for (const char c : text) {
      cells_.at(static_cast<std::size_t>(index++)) =
          Cell{static_cast<std::uint8_t>(c), attribute};
    }
    return *this;
  }

  int width() const { return width_; }
  int height() const { return height_; }
  const Cell& At(int row, int column) const {
    return cells_[static_cast<std::size_t>((row - 1) * width_ + column - 1)];
  }

 private:
  int width_;
  int height_;
  std::uint8_t attribute_;
  std::vector<Cell> cells_;
};

// Success when the display memory is the expected screen in every cell;
// else each row that differs, expected and shown (bytes that are no
// printable ASCII as '.'), with its first differing cell.
inline testing::AssertionResult ScreenIs(const MemoryPlatform& platform,
                                         const ExpectedScreen& expected) {
  if (platform.Width() != expected.width() ||
      platform.Height() != expected.height()) {
    return testing::AssertionFailure()
           << "the screen is " << platform.Width() << "x" << platform.Height()
           << ", not " << expected.width() << "x" << expected.height();
  }
  const auto visible = [](std::uint8_t c) {
    return c >= 0x20 && c < 0x7F ? static_cast<char>(c) : '.';
  };
  std::string report;
  for (int row = 1; row <= expected.height(); ++row) {
    std::string want;
    std::string shown;
    int first = 0;
    for (int column = 1; column <= expected.width(); ++column) {
      const Cell a = expected.At(row, column);
      const Cell b = platform.GetCell(row - 1, column - 1);
      want += visible(a.character);
      shown += visible(b.character);
      if (first == 0 && a != b) first = column;
    }
    if (first == 0) continue;
    const Cell a = expected.At(row, first);
    const Cell b = platform.GetCell(row - 1, first - 1);
    char cell[80];
    std::snprintf(cell, sizeof cell,
                  "column %d: %02X in %02X expected, %02X in %02X shown", first,
                  a.character, a.attribute, b.character, b.attribute);
    report += "row " + std::to_string(row) + ", " + cell + "\n  expected |" +
              want + "|\n  shown    |" + shown + "|\n";
  }
  if (report.empty()) return testing::AssertionSuccess();
  return testing::AssertionFailure() << "the screen differs:\n" << report;
}

}  // namespace kalendrix
