#include "platform/kit/room_line.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kalendrix {
namespace {

constexpr TerminalRoom kRoom{.columns = 73, .rows = 24};

TEST(RoomLine, TheLongestWordingThatFitsBeforeTheLastColumn) {
  struct Case {
    int columns;
    int rows;
    bool keyboard;
    const char* line;
  };
  const Case cases[] = {
      {80, 23, true,
       "Kalendrix needs at least 73x24; this terminal is 80x23. Enlarge it "
       "or press q."},
      {78, 30, true, "Kalendrix needs 73x24, this is 78x30. Enlarge, or q."},
      {200, 23, true,
       "Kalendrix needs a terminal of at least 73x24; this one is 200x23. "
       "Enlarge it, or press q to leave."},
      {60, 20, true, "Kalendrix needs 73x24, this is 60x20. Enlarge, or q."},
      {60, 20, false,
       "Kalendrix needs 73x24, this is 60x20. Enlarge, or Ctrl-C."},
      {40, 10, true, "Needs 73x24, is 40x10; q leaves"},
      {20, 5, true, "Needs 73x24, is 20x"},
      {1, 1, true, "N"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(RoomLine(kRoom, c.columns, c.rows, c.keyboard), c.line)
        << c.columns << "x" << c.rows;
  }
}

TEST(RoomLines, TheLongestWordingThatFitsOnOneRowElseWrapped) {
  using Lines = std::vector<std::string>;
  struct Case {
    int columns;
    int rows;
    const char* key;
    Lines lines;
  };
  const Case cases[] = {
      {80,
       23,
       "q",
       {"Kalendrix needs at least 73x24; this terminal is 80x23. Enlarge it "
        "or press q."}},
      {78, 30, "q", {"Kalendrix needs 73x24, this is 78x30. Enlarge, or q."}},
      {200,
       23,
       "q",
       {"Kalendrix needs a terminal of at least 73x24; this one is 200x23. "
        "Enlarge it, or press q to leave."}},
      {60, 20, "q", {"Kalendrix needs 73x24, this is 60x20. Enlarge, or q."}},
      {60,
       20,
       "Ctrl-C",
       {"Kalendrix needs 73x24, this is 60x20. Enlarge, or Ctrl-C."}},
      {40, 10, "q", {"Needs 73x24, is 40x10; q leaves"}},
      // During a run no key leaves.
      {60, 20, "", {"Kalendrix needs 73x24, this is 60x20. Enlarge."}},
      // Too narrow for one row: the longest wording that fits wrapped.
      {20,
       5,
       "q",
       {"Kalendrix needs at", "least 73x24; this", "terminal is 20x5.",
        "Enlarge it or press", "q."}},
      {20,
       4,
       "q",
       {"Kalendrix needs", "73x24, this is", "20x4. Enlarge, or", "q."}},
      {10, 4, "q", {"Needs", "73x24, is", "10x4; q", "leaves"}},
      {10, 4, "", {"Needs", "73x24, is", "10x4"}},
      // Less room than that: cut to the rows, long words broken.
      {10, 3, "q", {"Needs", "73x24, is", "10x3; q"}},
      {4, 2, "q", {"Nee", "ds"}},
      {1, 1, "q", {"N"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(RoomLines(kRoom, c.columns, c.rows, c.key), c.lines)
        << c.columns << "x" << c.rows;
  }
}

}  // namespace
}  // namespace kalendrix
