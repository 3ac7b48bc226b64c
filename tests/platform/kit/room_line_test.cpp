/*
 * Checks the message that tells a user the terminal is smaller than the room needed, both as a
 * single row and as a list of rows. Each table pairs a terminal size and the name of the leaving
 * key with the exact text expected, so a change to any wording moves the widths at which the next
 * shorter one takes over. The tests keep no state between cases.
 */
#include "platform/kit/room_line.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kalendrix {
namespace {

// The room named in each expected text. The 78x30 cases are larger than this and still expect a
// message, so deciding whether one is needed is left to the caller.
constexpr ScreenRoom kRoom{.columns = 73, .rows = 24};

// The text may fill one column less than the terminal has. The longest wording with key q is 97
// characters at 98x20, so it fits 98 columns, while 97 columns take the next one. When even the
// shortest is too long it is cut, as at 20 columns to 19 characters, but one column still gets one
// character.
TEST(RoomLine, TheLongestWordingThatFitsBeforeTheLastColumn) {
  struct Case {
    int columns;
    int rows;
    // The name goes into the text as given, so its length counts towards the fit. When it is
    // empty, the part about leaving is dropped.
    const char* key;
    const char* line;
  };
  const Case cases[] = {
      {80, 23, "q",
       "Kalendrix needs at least 73x24; this terminal is 80x23. Enlarge it "
       "or press q."},
      {78, 30, "q", "Kalendrix needs 73x24, this is 78x30. Enlarge, or q."},
      {200, 23, "q",
       "Kalendrix needs a terminal of at least 73x24; this one is 200x23. "
       "Enlarge it, or press q to leave."},
      {60, 20, "q", "Kalendrix needs 73x24, this is 60x20. Enlarge, or q."},
      {60, 20, "Ctrl-C",
       "Kalendrix needs 73x24, this is 60x20. Enlarge, or Ctrl-C."},
      {40, 10, "q", "Needs 73x24, is 40x10; q leaves"},
      {20, 5, "q", "Needs 73x24, is 20x"},
      {1, 1, "q", "N"},
      // Each wording where it just fits, and one column less.
      {98, 20, "q",
       "Kalendrix needs a terminal of at least 73x24; this one is 98x20. "
       "Enlarge it, or press q to leave."},
      {97, 20, "q",
       "Kalendrix needs at least 73x24; this terminal is 97x20. Enlarge it "
       "or press q."},
      {79, 20, "q",
       "Kalendrix needs at least 73x24; this terminal is 79x20. Enlarge it "
       "or press q."},
      {78, 20, "q", "Kalendrix needs 73x24, this is 78x20. Enlarge, or q."},
      {53, 20, "q", "Kalendrix needs 73x24, this is 53x20. Enlarge, or q."},
      {52, 20, "q", "Needs 73x24, is 52x20; q leaves"},
      {32, 20, "q", "Needs 73x24, is 32x20; q leaves"},
      {31, 20, "q", "Needs 73x24, is 31x20; q leave"},
      // During a run no key leaves.
      {47, 20, "", "Kalendrix needs 73x24, this is 47x20. Enlarge."},
      {46, 20, "", "Needs 73x24, is 46x20"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(RoomLine(kRoom, c.columns, c.rows, c.key), c.line)
        << c.columns << "x" << c.rows;
  }
}

// One row comes first: at 40x10 the shortest wording is taken because it fits on one row, though a
// longer one could be wrapped. Only when none fits on a row is the longest wording chosen that
// wraps within the rows without breaking a word. Rows also leave the last column free.
TEST(RoomLines, TheLongestWordingThatFitsOnOneRowElseWrapped) {
  using Lines = std::vector<std::string>;
  struct Case {
    int columns;
    int rows;
    const char* key;
    // One string for each row, without the space at which the text was wrapped.
    Lines lines;
  };
  // At 20x5 a row holds 19 characters. The longest wording would need six rows, so the second is
  // used, in five; with four rows the third takes its place. At 9 columns a row holds 8, too few
  // for the 9 letters of "Kalendrix", so only the shortest wording is left.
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
      // Each wording where it just fits on one row or wrapped, and one
      // column less.
      {86,
       20,
       "",
       {"Kalendrix needs a terminal of at least 73x24; this one is 86x20. "
        "Enlarge it to go on."}},
      {85,
       20,
       "",
       {"Kalendrix needs at least 73x24; this terminal is 85x20. Enlarge "
        "it."}},
      {68,
       20,
       "",
       {"Kalendrix needs at least 73x24; this terminal is 68x20. Enlarge "
        "it."}},
      {67, 20, "", {"Kalendrix needs 73x24, this is 67x20. Enlarge."}},
      {22, 20, "", {"Needs 73x24, is 22x20"}},
      {21,
       20,
       "",
       {"Kalendrix needs a", "terminal of at least", "73x24; this one is",
        "21x20. Enlarge it to", "go on."}},
      {31, 5, "q", {"Needs 73x24, is 31x5; q leaves"}},
      {30,
       5,
       "q",
       {"Kalendrix needs a terminal of", "at least 73x24; this one is",
        "30x5. Enlarge it, or press q", "to leave."}},
      {21,
       5,
       "q",
       {"Kalendrix needs a", "terminal of at least", "73x24; this one is",
        "21x5. Enlarge it, or", "press q to leave."}},
      {17,
       5,
       "q",
       {"Kalendrix needs", "at least 73x24;", "this terminal is",
        "17x5. Enlarge it", "or press q."}},
      {16,
       5,
       "q",
       {"Kalendrix needs", "73x24, this is", "16x5. Enlarge,", "or q."}},
      {14,
       5,
       "q",
       {"Kalendrix", "needs 73x24,", "this is 14x5.", "Enlarge, or", "q."}},
      {13, 5, "q", {"Needs 73x24,", "is 13x5; q", "leaves"}},
      {7, 5, "q", {"Needs", "73x24,", "is", "7x5; q", "leaves"}},
      // A wording that would break a word gives way to a shorter one.
      {10,
       8,
       "q",
       {"Kalendrix", "needs", "73x24,", "this is", "10x8.", "Enlarge,",
        "or q."}},
      {9, 8, "q", {"Needs", "73x24,", "is 9x8;", "q leaves"}},
      // Less room than that: cut to the rows, long words broken.
      {6, 5, "q", {"Needs", "73x24", ", is", "6x5;", "q"}},
      {10, 3, "q", {"Needs", "73x24, is", "10x3; q"}},
      {4, 2, "q", {"Nee", "ds"}},
      {1, 1, "q", {"N"}},
  };
  for (const Case& c : cases) {
    // Comparing whole lists also checks the number of rows, so an extra or empty row fails the
    // case.
    EXPECT_EQ(RoomLines(kRoom, c.columns, c.rows, c.key), c.lines)
        << c.columns << "x" << c.rows;
  }
}

}  // namespace
}  // namespace kalendrix
