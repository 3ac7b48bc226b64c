/*
 * Checks what Printer puts on an 80-column console, or into redirected standard output, by reading
 * back rows, bytes and the cursor from an in-memory platform. Each item goes out with its
 * separator, and the tests pin down three decisions: which zone comes next, when an item moves
 * whole to the next line, and when a line end is written. The two fixtures compare with literal
 * text worked out by hand. The template tests instead print the same list in two ways on fresh
 * platforms and demand equal results, so they would not notice both ways being wrong alike.
 */
#include "screen/print.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/memory_platform.hpp"
#include "tests/support/throwing_raiser.hpp"

namespace kalendrix {
namespace {

using enum PrintSeparator;

// The console case: a viewport of rows 12 to 24, so the tests expect their first output on row 12
// and what follows on the rows below it.
class PrintTest : public ::testing::Test {
 protected:
  PrintTest() {
    // The clear comes before the viewport is set, so it covers the whole screen; setting the
    // viewport then leaves the cursor at row 12, column 1.
    screen.SetColours(15, 1, 0);
    screen.ClearScreen();
    screen.SetTextViewport(12, 24);
  }
  // Puts the cursor at `column` of row 12, column 81 being the pending wrap
  // after a full row.
  void CursorAt(int column) {
    // Kind 2 blanks the viewport and homes the cursor to row 12, column 1. The loop below relies
    // on that start, and a test may call this again without seeing its earlier output.
    screen.ClearScreen(2);
    // Column 81 is the state that the eightieth character leaves behind, so it is reached by
    // writing a full row and not by placing the cursor.
    if (column == 81) {
      for (int i = 0; i < 80; ++i) screen.PutChar('x');
    } else {
      screen.PlaceCursor(12, column);
    }
  }
  // Rows count from 1 here, as on the screen, while GetCell counts rows and columns from 0.
  std::string Row(int row) { return platform.RowText(row); }
  // Gives the full 80-character row expected when `text` starts in `column`: From(78, " 5 ") is 77
  // spaces and then the three characters. The column must be at least 1, or the subtraction turns
  // into a huge unsigned length. Text running past column 80 is cut off by the resize, so such a
  // row has to be checked in two parts.
  static std::string From(int column, std::string_view text) {
    std::string row(static_cast<std::size_t>(column - 1), ' ');
    row += text;
    row.resize(80, ' ');
    return row;
  }

  // The order of these members matters: each is built from ones declared above it and destroyed
  // before them. The `false` given to the screen and the printer says that output is not
  // redirected.
  MemoryPlatform platform;
  ThrowingRaiser raiser;
  DirectConsoleOutput console{platform, platform.output(), platform};
  TextScreen screen{platform, console, raiser, false};
  Printer printer{screen, platform.output(), false};
};

TEST_F(PrintTest, NextZoneFromEveryColumn) {
  for (int column = 1; column <= 81; ++column) {
    CursorAt(column);
    printer.PrintText("", NextZone);
    int row = 12, expected = 1;
    // Zones are 14 columns wide and start at 1, 15, 29, 43 and 57. From column 20, 19 / 14 is 1,
    // so the next zone starts at 14 + 15 = 29; from column 56, 55 / 14 is 3, which gives 57.
    if (column <= 56) {
      expected = (column - 1) / 14 * 14 + 15;
    } else {
      // A sixth zone would span 71 to 84 and not fit the row, so from column 57 on the separator
      // ends the line. Column 81 also gives row 13 and not 14: the waiting wrap and the separator
      // make one move together.
      row = 13;
    }
    EXPECT_EQ(screen.cursor_row(), row) << "from column " << column;
    EXPECT_EQ(screen.cursor_column(), expected) << "from column " << column;
  }
}

TEST_F(PrintTest, NextZoneWritesSpaces) {
  CursorAt(56);
  printer.PrintText("", NextZone);
  EXPECT_EQ(screen.cursor_column(), 57);
  // An empty item still uses up its zone: the first call goes from column 1 to 15, the second from
  // 15 to 29.
  CursorAt(1);
  printer.PrintText("", NextZone);
  printer.PrintText("", NextZone);
  EXPECT_EQ(screen.cursor_column(), 29);
  EXPECT_EQ(Row(12), std::string(80, ' '));
}

TEST_F(PrintTest, ItemThatDoesNotFitMovesWhole) {
  CursorAt(78);
  // The number 5 is three characters wide, with a place for the sign in front and a space behind.
  // From column 78 it takes 78 to 80 exactly, and the wrap is left pending at 81.
  printer.PrintLong(5, Adjoin);
  EXPECT_EQ(Row(12), From(78, " 5 "));
  EXPECT_EQ(screen.cursor_column(), 81);
  // One column further on the trailing space would fall in column 81. That space counts as part of
  // the item, so the whole of it moves to row 13 and nothing is left on row 12.
  CursorAt(79);
  printer.PrintLong(5, Adjoin);
  EXPECT_EQ(Row(12), From(1, ""));
  EXPECT_EQ(Row(13), From(1, " 5 "));
  EXPECT_EQ(screen.cursor_column(), 4);
}

TEST_F(PrintTest, AfterColumnEightyTheNextItemStartsOnTheNextRow) {
  CursorAt(81);
  printer.PrintText("y", Adjoin);
  EXPECT_EQ(Row(13), From(1, "y"));
  CursorAt(81);
  // Empty text leaves the wrap pending, so the line end that follows only carries out the waiting
  // move. Were the wrap done first, the cursor would end on row 14.
  printer.PrintText("", Adjoin);
  EXPECT_EQ(screen.cursor_row(), 12) << "the empty text never moves";
  printer.PrintText("", EndLine);
  EXPECT_EQ(screen.cursor_row(), 13) << "one line end, not two";
  EXPECT_EQ(screen.cursor_column(), 1);
}

TEST_F(PrintTest, LongTextWrapsThroughThePendingMove) {
  const std::string text(100, 'z');
  // The text does not fit in the 51 columns left from column 30, so it first moves to row 13
  // although it is too long for that row too; there it splits into 80 and 20.
  CursorAt(30);
  printer.PrintText(text, Adjoin);
  EXPECT_EQ(Row(12), From(1, ""));
  EXPECT_EQ(Row(13), std::string(80, 'z'));
  EXPECT_EQ(Row(14), From(1, std::string(20, 'z')));
  // At the start of a line there is nothing to gain by moving, so the same text begins on row 12
  // at once.
  CursorAt(1);
  printer.PrintText(text, Adjoin);
  EXPECT_EQ(Row(12), std::string(80, 'z'));
  EXPECT_EQ(Row(13), From(1, std::string(20, 'z')));
}

TEST_F(PrintTest, WorkedLines) {
  CursorAt(1);
  printer.PrintText("", NextZone);
  // The text has 17 characters, its two trailing spaces included: 15 + 17 = 32.
  printer.PrintText("Starting Date :  ", Adjoin);
  EXPECT_EQ(screen.cursor_column(), 32);

  struct Case {
    std::int32_t days;
    double years;
    std::int32_t hours;
    std::string shown;
  };
  // A minus sign takes the place that is blank for a positive number, so " 30 " becomes "-1 " with
  // no space after the equals sign. A fraction below one is shown without a zero before the point.
  const Case cases[] = {
      {30, 0.082, 720, "Total Time = 30 Days = .082 Years = 720 Hours"},
      {-1, -0.003, -24, "Total Time =-1 Days =-.003 Years =-24 Hours"},
  };
  for (const Case& c : cases) {
    CursorAt(1);
    printer.PrintText("", NextZone);
    printer.PrintText("Total Time =", Adjoin);
    printer.PrintLong(c.days, Adjoin);
    printer.PrintText("Days =", Adjoin);
    printer.PrintDouble(c.years, Adjoin);
    printer.PrintText("Years =", Adjoin);
    printer.PrintLong(c.hours, Adjoin);
    printer.PrintText("Hours", EndLine);
    EXPECT_EQ(Row(12), From(15, c.shown));
    EXPECT_EQ(screen.cursor_row(), 13);
    EXPECT_EQ(screen.cursor_column(), 1);
  }
}

// Traced by columns: the title takes 15 to 26, the days 27 to 38, "Days =" 39 to 44, the years 45
// to 57, "Years =" 58 to 64 and the hours 65 to 76. Four columns are left for the five letters of
// "Hours", so the word goes to row 13 unsplit.
TEST_F(PrintTest, WideFiguresPushTheLastWordWholeToTheNextRow) {
  CursorAt(1);
  printer.PrintText("", NextZone);
  printer.PrintText("Total Time =", Adjoin);
  printer.PrintLong(-2147483647, Adjoin);
  printer.PrintText("Days =", Adjoin);
  printer.PrintDouble(-5879489.125, Adjoin);
  printer.PrintText("Years =", Adjoin);
  printer.PrintLong(-2147483624, Adjoin);
  printer.PrintText("Hours", EndLine);
  EXPECT_EQ(Row(12), From(15,
                          "Total Time =-2147483647 Days =-5879489.125 Years "
                          "=-2147483624 "));
  EXPECT_EQ(Row(13), From(1, "Hours"));
}

TEST_F(PrintTest, TextLongerThanTheLineBufferWrapsOnTheScreen) {
  const std::string text(300, 'z');
  CursorAt(30);
  // Both items go in as one list. The 300 characters start on row 13, fill three rows with 240 and
  // leave 60 on row 16, which puts the "y" in column 61.
  printer.Print({{text, Adjoin}, {"y", NextZone}});
  EXPECT_EQ(Row(12), From(1, ""));
  for (int row = 13; row <= 15; ++row)
    EXPECT_EQ(Row(row), std::string(80, 'z'));
  EXPECT_EQ(Row(16), From(1, std::string(60, 'z') + "y"));
  // The column is the screen's, 62 after the "y": the next zone does not
  // lie whole on the row, so the line ends.
  EXPECT_EQ(screen.cursor_row(), 17);
  EXPECT_EQ(screen.cursor_column(), 1);
}

// With standard output redirected: bytes and a column count.
class PrintRedirected : public ::testing::Test {
 protected:
  // This body runs after the members below are built. The screen and the printer therefore learn
  // of the redirection from their own `true` argument, which has to agree with what the platform
  // is told here.
  PrintRedirected() { platform.SetStdoutRedirected(true); }

  MemoryPlatform platform;
  ThrowingRaiser raiser;
  DirectConsoleOutput console{platform, platform.output(), platform};
  TextScreen screen{platform, console, raiser, true};
  Printer printer{screen, platform.output(), true};
};

TEST_F(PrintRedirected, CountsColumnsAndEndsLinesWithCrLf) {
  printer.PrintText("", NextZone);
  printer.PrintText("Total Time =", Adjoin);
  // The count runs 1, 15 after the zone, 27 after the title and 31 after " 30 ", and the line end
  // sets it back to 1.
  printer.PrintLong(30, EndLine);
  EXPECT_EQ(platform.stdout_bytes(),
            std::string(14, ' ') + "Total Time = 30 \r\n");
  EXPECT_EQ(printer.column(), 1);

  // Nothing wraps; past column 81 even the empty text begins with a line end.
  std::string long_text(90, 'w');
  printer.PrintText(long_text, Adjoin);
  EXPECT_EQ(printer.column(), 91);
  printer.PrintText("", Adjoin);
  EXPECT_EQ(printer.column(), 1);
  printer.PrintText(long_text, NextZone);
  // Of the two line ends after the long texts, the first comes from the empty text and the second
  // from NextZone, which finds no zone left at column 91.
  EXPECT_EQ(platform.stdout_bytes(), std::string(14, ' ') +
                                         "Total Time = 30 \r\n" + long_text +
                                         "\r\n" + long_text + "\r\n");
  // The screen is untouched.
  EXPECT_EQ(platform.GetCell(0, 0).character, ' ');
  EXPECT_EQ(platform.GetCell(0, 0).attribute, 0x07);
}

TEST_F(PrintRedirected, AListLongerThanTheLineBufferKeepsItsZones) {
  // Five items of ten a line: the sixth would need a zone past column 80.
  std::vector<PrintItem> items(30, PrintItem("abcdefghij", NextZone));
  printer.Print(items);
  std::string line;
  // Ten letters and four spaces fill one zone of 14. The fifth item starts at 57 and leaves the
  // count at 67, so its separator becomes a line end with no spaces before it.
  for (int i = 0; i < 4; ++i) line += "abcdefghij    ";
  line += "abcdefghij\r\n";
  std::string expected;
  for (int i = 0; i < 6; ++i) expected += line;
  EXPECT_EQ(platform.stdout_bytes(), expected);
  EXPECT_EQ(printer.column(), 1);
}

TEST_F(PrintRedirected, TextsLongerThanAnyBufferGoOutWholeAndInOrder) {
  const std::string text(1500, 'q');
  printer.PrintText("ab", Adjoin);
  // From column 3 the long text does not fit, so a line end comes before it; its own separator
  // then finds the count far past the last zone and ends the line again.
  printer.PrintText(text, NextZone);
  printer.PrintText("cd", EndLine);
  EXPECT_EQ(platform.stdout_bytes(), "ab\r\n" + text + "\r\ncd\r\n");
  EXPECT_EQ(printer.column(), 1);
}

TEST_F(PrintRedirected, BellLeavesTheCountAsItIs) {
  printer.PrintText("ab", Adjoin);
  // The bell goes out through the screen and the text through the printer. Their bytes must still
  // appear in the order of the calls, and the bell must not move the column.
  screen.SoundBell();
  EXPECT_EQ(printer.column(), 3);
  EXPECT_EQ(platform.stdout_bytes(), "ab\a");
}

// A template prints what its items print with the numbers in their slots:
// from every column, on the console and redirected, on the width it is laid
// out for and on another, with numbers that fit the line and with numbers
// that push items to the next one.
TEST(PrintTemplateTest, PrintsAsItsItems) {
  struct Case {
    PrintTemplate list;
    // Each inner list holds the numbers for one run, one for each slot in order. A template
    // without slots needs `{{}}`, one run with no numbers; a plain `{}` would mean no runs, and
    // the case would pass without being tried.
    std::vector<std::vector<PrintNumber>> numbers;
  };
  static const Case kCases[] = {
      {{{"", EndLine}}, {{}}},
      {{{"", NextZone}, {"Starting Date :  ", Adjoin}}, {{}}},
      {{{"", EndLine}, {"", NextZone}, {"abc", NextZone}, {"de", NextZone}},
       {{}}},
      {{{"", NextZone},
        {"", NextZone},
        {"", NextZone},
        {"", NextZone},
        {"", NextZone},
        {"", NextZone}},
       {{}}},
      {{{std::string_view(
             "wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwww"
             "wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwww"),
         Adjoin},
        {"x", EndLine}},
       {{}}},
      // The result's lines.
      {{{"", NextZone},
        {kNumberSlot, Adjoin},
        {"/", Adjoin},
        {kNumberSlot, Adjoin},
        {"/", Adjoin},
        {kNumberSlot, Adjoin},
        {"   --->   ", Adjoin},
        {kNumberSlot, Adjoin},
        {"/", Adjoin},
        {kNumberSlot, Adjoin},
        {"/", Adjoin},
        {kNumberSlot, Adjoin},
        {"   :", EndLine}},
       {{10, 28, 1934, 2, 9, 2095},
        {-2147483647, 28, 1934, 2, 9, 2095},
        {-2147483647, -2147483647, -2147483647, 2, 9, 2095}}},
      {{{"", EndLine},
        {"", NextZone},
        {"Total Time =", Adjoin},
        {kNumberSlot, Adjoin},
        {"Days =", Adjoin},
        {kNumberSlot, Adjoin},
        {"Years =", Adjoin},
        {kNumberSlot, Adjoin},
        {"Hours", EndLine}},
       {{58544, 160.285, 1405056},
        {-2147483647, -5879489.125, -2147483624},
        {1, 1.0F, 24}}},
      {{{"", EndLine},
        {"", NextZone},
        {"and count forward", Adjoin},
        {kNumberSlot, Adjoin},
        {"days of the week, and on", EndLine}},
       {{4.0F}, {1e30F}, {-7.099999999999999e-02}}},
      // A slot first, and a last item that adjoins.
      {{{kNumberSlot, Adjoin}, {"", Adjoin}, {"ab", Adjoin}}, {{5}, {-5.5}}},
  };
  for (const bool redirected : {true, false}) {
    for (const int width : {80, 40}) {
      for (std::size_t n = 0; n < std::size(kCases); ++n) {
        for (const std::vector<PrintNumber>& numbers : kCases[n].numbers) {
          for (int column = 1; column <= 90; ++column) {
            // Prints the template after column - 1 letters, whole or as
            // items; gives the output and the column it ends in.
            const auto run = [&](bool whole) {
              // Everything is built anew for each run, so both ways of printing start from the
              // same blank state and nothing carries over between columns.
              MemoryPlatform platform(width, 25);
              platform.SetStdoutRedirected(redirected);
              ThrowingRaiser raiser;
              DirectConsoleOutput console{platform, platform.output(),
                                          platform};
              TextScreen screen{platform, console, raiser, redirected};
              Printer printer{screen, platform.output(), redirected};
              printer.PrintText(
                  std::string(static_cast<std::size_t>(column - 1), 'a'),
                  Adjoin);
              const PrintTemplate& list = kCases[n].list;
              if (whole) {
                printer.Print(list, numbers);
              } else {
                std::vector<PrintItem> items;
                // Fills the slots from left to right, each number taking over the separator of its
                // slot. The index is not checked, so a case must supply at least as many numbers
                // as its template has slots.
                std::size_t next = 0;
                for (const PrintItem& item : list.items()) {
                  items.push_back(item.kind() == PrintItem::Kind::kText
                                      ? item
                                      : numbers[next++].item(item.separator()));
                }
                printer.Print(items);
              }
              // Bytes and screen rows go into one string, so the same comparison serves both
              // modes. Only characters are compared, not colours.
              std::string shown = platform.stdout_bytes();
              for (int row = 1; row <= 25; ++row) {
                shown += platform.RowText(row);
              }
              return std::make_pair(shown, printer.column());
            };
            // Stops the test at the first difference; otherwise one fault could be reported for
            // hundreds of combinations.
            ASSERT_EQ(run(true), run(false))
                << "template " << n << " from column " << column << ", width "
                << width << (redirected ? ", redirected" : "");
          }
        }
      }
    }
  }
}

// Templates that are constants of the program, for the form of Print that
// takes them as template arguments.
constexpr PrintTemplate kConstantLead{
    {"", EndLine}, {"", NextZone}, {"(N)ext", EndLine}};
constexpr PrintTemplate kConstantDates{
    {"", NextZone},         {kNumberSlot, Adjoin}, {"/", Adjoin},
    {kNumberSlot, Adjoin},  {"/", Adjoin},         {kNumberSlot, Adjoin},
    {"   --->   ", Adjoin}, {kNumberSlot, Adjoin}, {"/", Adjoin},
    {kNumberSlot, Adjoin},  {"/", Adjoin},         {kNumberSlot, Adjoin},
    {"   :", EndLine}};
constexpr PrintTemplate kConstantTotals{
    {"", EndLine},         {"", NextZone},        {"Total Time =", Adjoin},
    {kNumberSlot, Adjoin}, {"Days =", Adjoin},    {kNumberSlot, Adjoin},
    {"Years =", Adjoin},   {kNumberSlot, Adjoin}, {"Hours", EndLine}};
constexpr PrintTemplate kConstantHint{{"", NextZone},
                                      {"and count forward", Adjoin},
                                      {kNumberSlot, Adjoin},
                                      {"days", EndLine}};
// Begins with a number and ends with text that adjoins, so the line stays open and the final
// column depends on the width of the number. The templates above finish with a line end.
constexpr PrintTemplate kConstantSlotFirst{{kNumberSlot, Adjoin},
                                           {"ab", Adjoin}};

// The constant form prints what the general form prints, byte for byte and
// on the screen, and leaves the same column: from every column, on the
// console and redirected, on the width the templates are laid out for and
// on another, with numbers that fit and numbers that push the line over.
TEST(PrintTemplateTest, ConstantFormPrintsAsTheGeneralForm) {
  // Runs `print` after column - 1 letters; gives all that was shown and
  // the column it ends in.
  const auto run = [](bool redirected, int width, int column,
                      const auto& print) {
    MemoryPlatform platform(width, 25);
    platform.SetStdoutRedirected(redirected);
    ThrowingRaiser raiser;
    DirectConsoleOutput console{platform, platform.output(), platform};
    TextScreen screen{platform, console, raiser, redirected};
    Printer printer{screen, platform.output(), redirected};
    // The letters wrap on the console: for column 90 and width 80, 89 letters fill one row and put
    // 9 on the next, so printing starts in column 10. Redirected, the count really is 90.
    printer.PrintText(std::string(static_cast<std::size_t>(column - 1), 'a'),
                      Adjoin);
    print(printer);
    std::string shown = platform.stdout_bytes();
    for (int row = 1; row <= 25; ++row) shown += platform.RowText(row);
    return std::make_pair(shown, printer.column());
  };
  // ASSERT_EQ returns only from this lambda, so a mismatch ends the current comparison while later
  // calls of `same` still run. It also needs the lambda to return nothing, which is why the check
  // is here and not in `run`.
  const auto same = [&](const char* name, const auto& constant,
                        const auto& general) {
    for (const bool redirected : {true, false}) {
      for (const int width : {80, 40}) {
        for (int column = 1; column <= 90; ++column) {
          ASSERT_EQ(run(redirected, width, column, constant),
                    run(redirected, width, column, general))
              << name << " from column " << column << ", width " << width
              << (redirected ? ", redirected" : "");
        }
      }
    }
  };
  same(
      "lead", [](Printer& p) { p.Print<kConstantLead>(); },
      [](Printer& p) { p.Print(kConstantLead); });
  for (const std::int32_t first : {10, -2147483647}) {
    same(
        "dates",
        [&](Printer& p) {
          p.Print<kConstantDates>(first, 28, 1934, std::int32_t{2}, 9, 2095);
        },
        [&](Printer& p) {
          p.Print(kConstantDates, {first, 28, 1934, 2, 9, 2095});
        });
  }
  // Six numbers of 12 characters make 72 columns; with 14 for the zone and 18 for the texts the
  // line would need 104, so it breaks even from column 1.
  same(
      "dates, all long",
      [](Printer& p) {
        p.Print<kConstantDates>(-2147483647, -2147483647, -2147483647,
                                -2147483647, -2147483647, -2147483647);
      },
      [](Printer& p) {
        p.Print(kConstantDates, {-2147483647, -2147483647, -2147483647,
                                 -2147483647, -2147483647, -2147483647});
      });
  for (const double years : {160.285, 7.099999999999999e-02}) {
    same(
        "totals",
        [&](Printer& p) { p.Print<kConstantTotals>(58544, years, 1405056); },
        [&](Printer& p) {
          p.Print(kConstantTotals, {58544, years, 1405056});
        });
  }
  // From column 1 these end in the last column, and one column past it.
  for (const std::int32_t hours : {-214748362, -2147483624}) {
    same(
        "totals to the line's end",
        [&](Printer& p) {
          p.Print<kConstantTotals>(-2147483647, -5879489.125, hours);
        },
        [&](Printer& p) {
          p.Print(kConstantTotals, {-2147483647, -5879489.125, hours});
        });
  }
  for (const float count : {4.0F, 1e30F, -0.5F}) {
    same(
        "hint", [&](Printer& p) { p.Print<kConstantHint>(count); },
        [&](Printer& p) { p.Print(kConstantHint, {count}); });
  }
  same(
      "slot first", [](Printer& p) { p.Print<kConstantSlotFirst>(-5.5); },
      [](Printer& p) { p.Print(kConstantSlotFirst, {-5.5}); });
}

}  // namespace
}  // namespace kalendrix
