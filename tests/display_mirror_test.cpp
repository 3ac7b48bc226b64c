#include "platform/terminal/display_mirror.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/terminal/terminal_signals.hpp"

namespace kalendrix {
namespace {

// The mirror writing into a pipe: no terminal, so display memory is 80 x 25,
// and every write can be read back.
class DisplayMirrorTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(pipe2(fds_, O_NONBLOCK | O_CLOEXEC), 0);
    mirror_.Open(fds_[1], RendererOptions{});
  }
  void TearDown() override {
    close(fds_[0]);
    close(fds_[1]);
  }
  std::string Written() {
    std::string bytes;
    char buffer[4096];
    ssize_t n;
    while ((n = read(fds_[0], buffer, sizeof buffer)) > 0) {
      bytes.append(buffer, static_cast<std::size_t>(n));
    }
    return bytes;
  }
  // A cell telling its place apart from every other.
  static Cell Marked(int row, int column) {
    return Cell{static_cast<std::uint8_t>('A' + row),
                static_cast<std::uint8_t>(column)};
  }

  int fds_[2] = {-1, -1};
  DisplayMirror mirror_;
};

struct Scroll {
  int top, left, bottom, right, lines;
};

// Rows of the rectangle move up by `lines`; the freed rows are blanked, and
// all of the rectangle is when `lines` is 0 or not less than its height.
// Cells outside it, and parts outside display memory, are not touched.
TEST_F(DisplayMirrorTest, ScrollUpMovesTheRectangleAndBlanksTheFreedRows) {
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
  const int width = mirror_.width();
  const int height = mirror_.height();
  for (const Scroll& s : cases) {
    SCOPED_TRACE(testing::Message()
                 << s.top << "," << s.left << " - " << s.bottom << ","
                 << s.right << " by " << s.lines);
    for (int row = 0; row < height; ++row) {
      for (int column = 0; column < width; ++column) {
        mirror_.PutCell(row, column, Marked(row, column));
      }
    }
    mirror_.ScrollUp(s.top, s.left, s.bottom, s.right, s.lines, 0x4E);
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
        ASSERT_EQ(mirror_.GetCell(row, column), expected)
            << "row " << row << " column " << column;
      }
    }
  }
}

TEST(DisplayMirrorWithoutDisplayTest, KeepsNoCellsButTheCursor) {
  DisplayMirror mirror;
  EXPECT_FALSE(mirror.active());
  EXPECT_EQ(mirror.width(), 80);
  EXPECT_EQ(mirror.height(), 25);
  mirror.PutCell(0, 0, Cell{'X', 0x1F});
  mirror.ScrollUp(0, 0, 24, 79, 1, 0x1F);
  EXPECT_EQ(mirror.GetCell(0, 0), Cell{});
  mirror.SetCursorPosition(99, -4);
  EXPECT_EQ(mirror.cursor_row(), 24);
  EXPECT_EQ(mirror.cursor_column(), 0);
}

TEST_F(DisplayMirrorTest, EachWriteCarriesThePendingBytesFirstAndOnlyOnce) {
  mirror_.SetCursorShape(kCursorHidden);
  ASSERT_TRUE(mirror_.Draw("", false, ""));
  Written();

  mirror_.Bell();
  ASSERT_TRUE(mirror_.Draw("typed", false, ""));
  std::string bytes = Written();
  EXPECT_EQ(bytes.rfind("\atyped", 0), 0u) << bytes;
  ASSERT_TRUE(mirror_.Draw("", false, ""));
  EXPECT_EQ(Written().find('\a'), std::string::npos);

  // A resize before anything was drawn has nothing to redraw.
  mirror_.Resized();
  ASSERT_TRUE(mirror_.Draw("", false, ""));
  EXPECT_EQ(Written().find("\x1b[2J"), std::string::npos);

  // After it, display memory is drawn again on a clear screen.
  mirror_.PutCell(3, 4, Cell{'K', 0x1F});
  ASSERT_TRUE(mirror_.Draw("", false, ""));
  Written();
  mirror_.Resized();
  ASSERT_TRUE(mirror_.Draw("", false, ""));
  bytes = Written();
  EXPECT_EQ(bytes.rfind("\x1b[0m\x1b[H\x1b[2J", 0), 0u) << bytes;
  EXPECT_NE(bytes.find('K'), std::string::npos) << bytes;

  // The last write shows the cursor and ends with the given bytes.
  ASSERT_TRUE(mirror_.Draw("", true, "<end>"));
  bytes = Written();
  EXPECT_NE(bytes.find("\x1b[?25h"), std::string::npos) << bytes;
  EXPECT_TRUE(bytes.ends_with("<end>")) << bytes;
}

TEST_F(DisplayMirrorTest, AFailedWriteIsReported) {
  const BrokenPipeIgnored broken_pipe;
  close(fds_[0]);
  fds_[0] = open("/dev/null", O_RDONLY);
  mirror_.PutCell(0, 0, Cell{'X', 0x1F});
  EXPECT_FALSE(mirror_.Draw("", false, ""));
}

}  // namespace
}  // namespace kalendrix
