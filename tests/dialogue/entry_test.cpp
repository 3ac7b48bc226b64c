#include "dialogue/entry.hpp"

#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <string>

#include "tests/support/expected_screen.hpp"
#include "tests/support/memory_platform.hpp"

namespace kalendrix {
namespace {

constexpr std::uint8_t kWhiteOnBlue = 0x1F;

// The cleared screen with the starting label and `line` on row 12.
ExpectedScreen Entered(std::string_view line) {
  return ExpectedScreen(kWhiteOnBlue)
      .Write(12, 15, "Starting Date :  ? " + std::string(line));
}

// The starting label, as the dialogue prints it.
constexpr PrintTemplate kLabel{{"", PrintSeparator::NextZone},
                               {"Starting Date :  ", PrintSeparator::Adjoin}};

// A date entry with the starting label, as the dialogue calls it.
struct EntryRig {
  explicit EntryRig(bool input = false, bool output = false)
      : input_redirected(input), output_redirected(output) {
    platform.SetStdoutRedirected(output_redirected);
    if (input_redirected) platform.SetStdin("");
    frame.SetRedirection(input_redirected, output_redirected);
    frame.AttachScreen(&screen);
    screen.SelectTextMode(0);
    screen.SetColours(15, 1, 0);
    screen.ClearScreen();
    screen.SetTextViewport(12, 24);
  }
  // Reads one entry; nothing when the script ran out first.
  std::optional<std::array<std::int32_t, 3>> Read() {
    std::array<std::int32_t, 3> values{-7, -7, -7};
    try {
      printer.Print(kLabel);
      entry.ReadEntry(values[0], values[1], values[2]);
    } catch (const ScriptExhausted&) {
      last_refused = values;
      return std::nullopt;
    }
    return values;
  }

  bool input_redirected;
  bool output_redirected;
  MemoryPlatform platform;
  DirectConsoleOutput console{platform, platform.output(), platform};
  RunFrame frame{platform, platform, console};
  TextScreen screen{platform, console, frame, output_redirected};
  Printer printer{screen, platform.output(), output_redirected};
  LineEditor editor{screen, frame, platform, platform.input()};
  DateEntry entry{printer, screen, editor, frame};
  std::array<std::int32_t, 3> last_refused{};
};

TEST(ReadEntry, AcceptedLines) {
  struct Case {
    std::string line;
    std::array<std::int32_t, 3> values;
  };
  const Case cases[] = {
      {"1,31,2000", {1, 31, 2000}},
      {" 12 , 3 1 , 1 999 ", {12, 31, 1999}},
      {"1,2,", {1, 2, 0}},
      {",,", {0, 0, 0}},
      {"2.5,3.5,-2.5", {2, 4, -2}},
      {"1E3,&H10,&O17", {1000, 16, 15}},
      {"&HFFFF,&HFFFF&,12%", {-1, 65535, 12}},
      {"2147483647,-2147483648,0", {2147483647, -2147483647 - 1, 0}},
      // The ends of the suffixes' ranges, and a sign apart from its digits.
      {"32767%,-32768%,- 5%", {32767, -32768, -5}},
      {"2147483647&,-2147483648&,+ 5&", {2147483647, -2147483647 - 1, 5}},
  };
  for (const Case& c : cases) {
    EntryRig rig;
    rig.platform.TypeTextLater(c.line + "\r");
    EXPECT_EQ(rig.Read(), c.values) << c.line;
    EXPECT_TRUE(ScreenIs(rig.platform, Entered(c.line))) << c.line;
    EXPECT_EQ(rig.screen.cursor_row(), 13) << "the line end after Enter";
    EXPECT_EQ(rig.screen.cursor_column(), 1);
  }
}

TEST(ReadEntry, RefusedLinesShowTheirMessages) {
  struct Case {
    std::string line;
    std::string message;  // the row before "Redo from start", or none
  };
  const Case cases[] = {
      {"1/31/2000", ""},
      {"12 31 1999", ""},
      {"1,2", ""},
      {"1,2,3,", ""},
      {"1,2,3,4", ""},
      {"", ""},
      {"x,99999999999,1", ""},
      {"2147483648,1,1", "Overflow"},
      {"2147483647.5,1,1", "Overflow"},
      {"99999999999,x,1", "Overflow"},
      {"1,2,1E400", "Overflow"},
      {"40000%,1,1", "Type mismatch"},
      {"1.5&,1,1", "Type mismatch"},
      {"1,%,1", "Type mismatch"},
      // One past each end of the suffixes' ranges.
      {"32768%,1,1", "Type mismatch"},
      {"1,-32769%,1", "Type mismatch"},
      {"1,1,2147483648&", "Type mismatch"},
      {"-2147483649&,1,1", "Type mismatch"},
      {"1,&H80000000&,1", "Type mismatch"},
      {"1,1,- 1.5%", "Type mismatch"},
  };
  for (const Case& c : cases) {
    EntryRig rig;
    rig.platform.TypeTextLater(c.line + "\r");
    EXPECT_FALSE(rig.Read()) << c.line << " was accepted";
    EXPECT_EQ(rig.last_refused, (std::array<std::int32_t, 3>{-7, -7, -7}))
        << "nothing stored";
    // A blank row, the message if any, then the question again.
    int row = 14;
    ExpectedScreen expected = Entered(c.line);
    if (!c.message.empty()) expected.Write(row++, 1, c.message);
    expected.Write(row, 1, "Redo from start").Write(row + 1, 1, "? ");
    EXPECT_TRUE(ScreenIs(rig.platform, expected)) << c.line;
    EXPECT_EQ(rig.platform.cursor_row(), row + 1);
    EXPECT_EQ(rig.platform.cursor_column(), 3);
  }
}

TEST(ReadEntry, AskedAgainUntilAccepted) {
  EntryRig rig;
  rig.platform.TypeTextLater("1/31\r");
  rig.platform.TypeTextLater("40000%,1,1\r");
  rig.platform.TypeTextLater("1,31,2000\r");
  EXPECT_EQ(rig.Read(), (std::array<std::int32_t, 3>{1, 31, 2000}));
  EXPECT_TRUE(ScreenIs(rig.platform, Entered("1/31")
                                         .Write(14, 1, "Redo from start")
                                         .Write(15, 1, "? 40000%,1,1")
                                         .Write(17, 1, "Type mismatch")
                                         .Write(18, 1, "Redo from start")
                                         .Write(19, 1, "? 1,31,2000")));
}

// The in-line handler is set only while the items are converted: after a
// line that does not split, one whose item fails and one accepted, a later
// error goes to the report again.
TEST(ReadEntry, InlineHandlerOffAfterEachLine) {
  for (const std::string line : {"1/31", "40000%,1,1", "1,31,2000"}) {
    EntryRig rig;
    rig.platform.TypeTextLater(line + "\r");
    rig.Read();
    EXPECT_FALSE(rig.frame.inline_error_handler()) << line;
  }
}

TEST(ReadEntry, RefusalsAtTheBottomRowScrollTheViewport) {
  EntryRig rig;
  rig.screen.PlaceCursor(24, 1);
  rig.platform.TypeTextLater("9E9,1,1\r");
  EXPECT_FALSE(rig.Read());
  // The label, printed on row 24, scrolled up with the viewport; row 25
  // is outside it.
  EXPECT_TRUE(
      ScreenIs(rig.platform, ExpectedScreen(kWhiteOnBlue)
                                 .Write(20, 15, "Starting Date :  ? 9E9,1,1")
                                 .Write(22, 1, "Overflow")
                                 .Write(23, 1, "Redo from start")
                                 .Write(24, 1, "? ")));
}

TEST(ReadEntryRedirected, OutputRedirectedWithConsoleInput) {
  EntryRig rig(false, true);
  rig.platform.TypeTextLater("1/2\r");
  rig.platform.TypeTextLater("1,2,3\r");
  EXPECT_EQ(rig.Read(), (std::array<std::int32_t, 3>{1, 2, 3}));
  EXPECT_EQ(rig.platform.stdout_bytes(),
            std::string(14, ' ') +
                "Starting Date :  ? 1/2\r\n\r\nRedo from start\r\n? 1,2,3\r\n");
  // The echo stayed on the screen, each line ended there too.
  EXPECT_TRUE(ScreenIs(
      rig.platform,
      ExpectedScreen(kWhiteOnBlue).Write(1, 1, "1/2").Write(2, 1, "1,2,3")));
  EXPECT_EQ(rig.screen.cursor_row(), 3);
}

TEST(ReadEntryRedirected, BothRedirectedShowNothingWhileReading) {
  EntryRig rig(true, true);
  rig.platform.SetStdin("1,2\r7,8,9\r");
  EXPECT_EQ(rig.Read(), (std::array<std::int32_t, 3>{7, 8, 9}));
  EXPECT_EQ(rig.platform.stdout_bytes(),
            std::string(14, ' ') +
                "Starting Date :  ? 1,2\r\n\r\nRedo from start\r\n? 7,8,9\r\n");
  EXPECT_TRUE(ScreenIs(rig.platform, ExpectedScreen(kWhiteOnBlue)));
}

// A line read ahead whole goes out with its "? " in one write; one that
// needs the editor, or input that ends inside a line, has its "? " written
// before the editor runs, so that a message follows it.
TEST(ReadEntryRedirected, BothRedirectedEditedLinesAndTheInputsEnd) {
  const std::string label = std::string(14, ' ') + "Starting Date :  ";
  struct Case {
    std::string input;
    std::string output;
  };
  const Case cases[] = {
      {"1,2,3\r", label + "? 1,2,3\r\n"},
      {"1,22\b,3\r", label + "? 1,2,3\r\n"},
      {"1,2\r1,2,3\r", label + "? 1,2\r\n\r\nRedo from start\r\n? 1,2,3\r\n"},
      {"1,2", label + "? \r\nInput past end of file in module QUORVANT at "
                      "address 0000:0000\r\n"},
  };
  for (const Case& c : cases) {
    EntryRig rig(true, true);
    rig.platform.SetStdin(c.input);
    try {
      rig.Read();
    } catch (const ProcessEnd&) {
    }
    EXPECT_EQ(rig.platform.stdout_bytes(), c.output)
        << testing::PrintToString(c.input);
  }
}

// A label that does not start its line is printed item by item, as any
// print list, before the line read ahead whole.
TEST(ReadEntryRedirected, LabelBehindOtherTextOfItsLine) {
  EntryRig rig(true, true);
  rig.platform.SetStdin("1,2,3\r");
  rig.printer.PrintText("x", PrintSeparator::Adjoin);
  EXPECT_EQ(rig.Read(), (std::array<std::int32_t, 3>{1, 2, 3}));
  EXPECT_EQ(rig.platform.stdout_bytes(),
            "x" + std::string(13, ' ') + "Starting Date :  ? 1,2,3\r\n");
}

}  // namespace
}  // namespace kalendrix
