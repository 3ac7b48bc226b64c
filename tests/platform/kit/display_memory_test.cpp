#include "platform/kit/display_memory.hpp"

#include <gtest/gtest.h>

#include <algorithm>

namespace kalendrix {
namespace {

class DisplayMemoryTest : public testing::Test {
 protected:
  void SetUp() override { memory_.Keep(80, 25); }
  // A cell telling its place apart from every other.
  static Cell Marked(int row, int column) {
    return Cell{static_cast<std::uint8_t>('A' + row),
                static_cast<std::uint8_t>(column)};
  }

  DisplayMemory memory_;
};

struct Scroll {
  int top, left, bottom, right, lines;
};

// Rows of the rectangle move up by `lines`; the freed rows are blanked, and
// all of the rectangle is when `lines` is 0 or not less than its height.
// Cells outside it, and parts outside display memory, are not touched.
TEST_F(DisplayMemoryTest, ScrollUpMovesTheRectangleAndBlanksTheFreedRows) {
  const Scroll cases[] = {
      {0, 0, 24, 79, 1},     // the whole screen: whole rows at once
      {3, 0, 10, 79, 2},     // whole rows in the middle
      {3, 0, 10, 79, 0},     // blanked
      {3, 0, 10, 79, 8},     // as many lines as rows: blanked
      {3, 0, 10, 79, 50},    // more
      {2, 10, 12, 30, 3},    // a window: row by row
      {2, 10, 12, 30, 0},    //
      {-5, -5, 40, 200, 4},  // cut to display memory
      {5, 5, 5, 5, 1},       // one cell
  };
  const int width = memory_.width();
  const int height = memory_.height();
  for (const Scroll& s : cases) {
    SCOPED_TRACE(testing::Message()
                 << s.top << "," << s.left << " - " << s.bottom << ","
                 << s.right << " by " << s.lines);
    for (int row = 0; row < height; ++row) {
      for (int column = 0; column < width; ++column) {
        memory_.PutCell(row, column, Marked(row, column));
      }
    }
    memory_.ScrollUp(s.top, s.left, s.bottom, s.right, s.lines, 0x4E);
    const int top = std::max(s.top, 0);
    const int left = std::max(s.left, 0);
    const int bottom = std::min(s.bottom, height - 1);
    const int right = std::min(s.right, width - 1);
    const int rows = bottom - top + 1;
    const int lines = s.lines <= 0 || s.lines >= rows ? rows : s.lines;
    for (int row = 0; row < height; ++row) {
      for (int column = 0; column < width; ++column) {
        Cell expected = Marked(row, column);
        if (row >= top && row <= bottom && column >= left && column <= right) {
          expected = row + lines <= bottom ? Marked(row + lines, column)
                                           : Cell{' ', 0x4E};
        }
        ASSERT_EQ(memory_.GetCell(row, column), expected)
            << "row " << row << " column " << column;
      }
    }
  }
}

// What a back-end redraws: the rows written since it last showed them.
TEST_F(DisplayMemoryTest, TellsTheRowsWrittenSinceTheyWereShown) {
  EXPECT_FALSE(memory_.any_written());
  memory_.PutCell(3, 79, Cell{'x', 0x1F});
  memory_.PutCell(3, 80, Cell{'y', 0x1F});  // off the screen: not kept
  memory_.PutCell(25, 0, Cell{'y', 0x1F});
  EXPECT_TRUE(memory_.any_written());
  for (int row = 0; row < 25; ++row) {
    EXPECT_EQ(memory_.RowWritten(row), row == 3) << "row " << row;
  }
  memory_.ClearWritten();
  EXPECT_FALSE(memory_.any_written());
  EXPECT_FALSE(memory_.RowWritten(3));
  EXPECT_EQ(memory_.GetCell(3, 79), (Cell{'x', 0x1F}));
  // A scroll writes every cell of its rectangle, moved or blanked.
  memory_.ScrollUp(10, 5, 12, 6, 1, 0x1F);
  for (int row = 0; row < 25; ++row) {
    EXPECT_EQ(memory_.RowWritten(row), row >= 10 && row <= 12) << "row " << row;
  }
}

TEST_F(DisplayMemoryTest, TheCursorStaysOnTheScreen) {
  EXPECT_FALSE(memory_.cursor_placed());
  EXPECT_FALSE(memory_.cursor_shape_set());
  EXPECT_EQ(memory_.cursor_shape(), kCursorUnderline);
  memory_.SetCursorPosition(99, -4);
  EXPECT_TRUE(memory_.cursor_placed());
  EXPECT_EQ(memory_.cursor_row(), 24);
  EXPECT_EQ(memory_.cursor_column(), 0);
  memory_.SetCursorShape(kCursorBlock);
  EXPECT_EQ(memory_.cursor_shape(), kCursorBlock);
  EXPECT_TRUE(memory_.cursor_shape_set());
}

TEST(DisplayMemoryUnkeptTest, KeepsNoCellsButTheCursor) {
  DisplayMemory memory;
  EXPECT_FALSE(memory.kept());
  EXPECT_EQ(memory.width(), 80);
  EXPECT_EQ(memory.height(), 25);
  memory.PutCell(0, 0, Cell{'X', 0x1F});
  memory.ScrollUp(0, 0, 24, 79, 1, 0x1F);
  EXPECT_EQ(memory.GetCell(0, 0), Cell{});
  EXPECT_FALSE(memory.any_written());
  memory.SetCursorPosition(99, -4);
  EXPECT_EQ(memory.cursor_row(), 24);
  EXPECT_EQ(memory.cursor_column(), 0);
}

}  // namespace
}  // namespace kalendrix
