/*
 * Drives TextScreen over an in-memory platform and checks its cursor, clears, scrolling, control
 * codes, colours and cursor shape. Most tests first bring the screen into the dialogue's state,
 * then write characters and compare both the screen's own cursor and the platform's cells,
 * characters and attributes alike. Refused arguments arrive as a thrown Raised, which the tests
 * catch. The tests under TextScreenStart build their own objects, because some have to prepare the
 * platform before the screen is constructed.
 */
#include "screen/text_screen.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "tests/support/memory_platform.hpp"
#include "tests/support/throwing_raiser.hpp"

namespace kalendrix {
namespace {

// Background 1 in the high half of the byte, foreground 15 in the low half.
constexpr std::uint8_t kWhiteOnBlue = 0x1F;

// A screen set up the way the dialogue sets it up: colours, the first
// clear, then the viewport of rows 12 to 24.
class TextScreenTest : public ::testing::Test {
 protected:
  // The order matters: a clear paints with the colours then in force, so they are set first, and
  // it has to come before the viewport to reach the title rows and row 25. Setting the viewport
  // leaves the cursor at row 12, column 1, where many tests start writing.
  void SetUpLikeDialogue() {
    screen.SelectTextMode(0);
    screen.SetColours(15, 1, 0);
    screen.ClearScreen();
    screen.SetTextViewport(12, 24);
  }
  void Write(std::string_view text) {
    // The cast keeps bytes above 127 from turning negative where char is signed.
    for (const char c : text) screen.PutChar(static_cast<std::uint8_t>(c));
  }
  // True only if the whole row matches: `text` from column 1, blanks up to column 80, and the same
  // attribute in all 80 cells, blanks included. Rows count from 1 here and in RowText, but from 0
  // in GetCell.
  bool RowIs(int row, std::string_view text, std::uint8_t attribute) {
    std::string padded(text);
    padded.resize(80, ' ');
    if (platform.RowText(row) != padded) return false;
    for (int column = 0; column < 80; ++column) {
      if (platform.GetCell(row - 1, column).attribute != attribute) {
        return false;
      }
    }
    return true;
  }

  MemoryPlatform platform;
  ThrowingRaiser raiser;
  DirectConsoleOutput console_screen{platform, platform.output(), platform};
  TextScreen screen{platform, console_screen, raiser, false};
};

TEST_F(TextScreenTest, FirstClearPaintsEveryRowBlueAndHomesTheCursor) {
  Write("old");  // light grey on black, before the colours are set
  screen.SetColours(15, 1, 0);
  EXPECT_EQ(screen.attribute(), kWhiteOnBlue);
  // New colours apply to what is written or blanked later; cells already on the screen keep theirs
  // until the clear repaints them.
  EXPECT_EQ(platform.GetCell(0, 0).attribute, 0x07) << "no recolouring";
  screen.ClearScreen();
  // Row 25 is included: with no viewport set, the clear covers the full screen.
  for (int row = 1; row <= 25; ++row) EXPECT_TRUE(RowIs(row, "", kWhiteOnBlue));
  EXPECT_EQ(screen.cursor_row(), 1);
  EXPECT_EQ(screen.cursor_column(), 1);
}

TEST_F(TextScreenTest, ViewportClearKeepsTitleRowsAndBottomRow) {
  SetUpLikeDialogue();
  screen.PlaceCursor(5, 1);
  Write("title");
  screen.PlaceCursor(25, 1);
  Write("labels");
  screen.PlaceCursor(12, 1);
  Write("dialogue");
  // Background 4 and foreground 14 give 0x4E. A second pair of colours shows that the blanks take
  // the current colours and that rows 5 and 25 are left alone.
  screen.SetColours(14, 4);  // yellow on red for what is blanked next
  screen.ClearScreen(2);
  EXPECT_TRUE(RowIs(5, "title", kWhiteOnBlue));
  EXPECT_TRUE(RowIs(25, "labels", kWhiteOnBlue));
  for (int row = 12; row <= 24; ++row) EXPECT_TRUE(RowIs(row, "", 0x4E));
  EXPECT_EQ(screen.cursor_row(), 12);
  EXPECT_EQ(screen.cursor_column(), 1);
}

TEST_F(TextScreenTest, SetViewportPlacesCursorWithoutBlanking) {
  screen.SetColours(15, 1, 0);
  screen.ClearScreen();
  screen.PlaceCursor(12, 1);
  Write("kept");
  // The cursor stands in column 5 after "kept", so its return to column 1 must come from this
  // call.
  screen.SetTextViewport(12, 24);
  EXPECT_TRUE(RowIs(12, "kept", kWhiteOnBlue));
  EXPECT_EQ(screen.cursor_row(), 12);
  EXPECT_EQ(screen.cursor_column(), 1);
}

TEST_F(TextScreenTest, FullRowThenLineEndAdvancesOneRow) {
  SetUpLikeDialogue();
  Write(std::string(80, 'x'));
  EXPECT_EQ(screen.cursor_row(), 12);
  EXPECT_EQ(screen.cursor_column(), 81) << "the move to the next row waits";
  // The carriage return uses up the waiting move, which makes one row and not two. Without that,
  // each full row would be followed by an empty one.
  screen.PutChar('\r');
  EXPECT_EQ(screen.cursor_row(), 13);
  EXPECT_EQ(screen.cursor_column(), 1);
}

TEST_F(TextScreenTest, EightyFirstCharacterGoesToNextRow) {
  SetUpLikeDialogue();
  Write(std::string(80, 'x') + "y");
  EXPECT_TRUE(RowIs(13, "y", kWhiteOnBlue));
  EXPECT_EQ(screen.cursor_row(), 13);
  EXPECT_EQ(screen.cursor_column(), 2);
}

TEST_F(TextScreenTest, LineEndOnBottomRowScrollsOnlyTheViewport) {
  SetUpLikeDialogue();
  screen.PlaceCursor(3, 15);
  Write("title");
  screen.PlaceCursor(25, 1);
  Write("labels");
  screen.PlaceCursor(12, 1);
  // A carriage return alone acts as a full line end, so "second" starts in column 1 of row 13 and
  // the later scroll brings it up to row 12.
  Write("first\rsecond");
  screen.PlaceCursor(24, 1);
  Write("last");
  screen.NewLine();
  EXPECT_TRUE(RowIs(12, "second", kWhiteOnBlue)) << "row 12 is lost";
  EXPECT_TRUE(RowIs(23, "last", kWhiteOnBlue));
  EXPECT_TRUE(RowIs(24, "", kWhiteOnBlue));
  EXPECT_TRUE(RowIs(3, std::string(14, ' ') + "title", kWhiteOnBlue));
  EXPECT_TRUE(RowIs(25, "labels", kWhiteOnBlue));
  EXPECT_EQ(screen.cursor_row(), 24);
  EXPECT_EQ(screen.cursor_column(), 1);
}

TEST_F(TextScreenTest, CharacterAfterLastColumnOfBottomRowScrollsFirst) {
  SetUpLikeDialogue();
  screen.PlaceCursor(24, 1);
  // Filling the bottom row does not scroll yet; the wrap waits in column 81. Only the "b" forces
  // the scroll, which lifts the full row to 23 before the letter is drawn on 24.
  Write(std::string(80, 'a'));
  Write("b");
  EXPECT_TRUE(RowIs(23, std::string(80, 'a'), kWhiteOnBlue));
  EXPECT_TRUE(RowIs(24, "b", kWhiteOnBlue));
  EXPECT_EQ(screen.cursor_row(), 24);
  EXPECT_EQ(screen.cursor_column(), 2);
}

TEST_F(TextScreenTest, LineEndFromBottomScreenRowScrollsTheViewport) {
  SetUpLikeDialogue();
  screen.PlaceCursor(24, 1);
  Write("last");
  // Row 25 may hold the cursor although it lies outside the viewport. A line end there cannot go
  // to a row 26, so the viewport scrolls and the cursor comes back to its bottom row.
  screen.PlaceCursor(25, 1);
  screen.NewLine();
  EXPECT_EQ(screen.cursor_row(), 24);
  EXPECT_TRUE(RowIs(23, "last", kWhiteOnBlue));
}

TEST_F(TextScreenTest, SingleRowViewportIsBlankedInsteadOfScrolled) {
  SetUpLikeDialogue();
  // With top and bottom the same there is no row to move text up into, so the line end has to
  // blank the row itself.
  screen.SetTextViewport(20, 20);
  Write("gone");
  screen.NewLine();
  EXPECT_TRUE(RowIs(20, "", kWhiteOnBlue));
  EXPECT_EQ(screen.cursor_row(), 20);
}

TEST_F(TextScreenTest, BellChangesNothingOnScreen) {
  SetUpLikeDialogue();
  Write("ab");
  screen.SoundBell();
  // Code 7 sent as a character rings just as SoundBell does, hence two bells; it draws no glyph
  // and uses no column.
  screen.PutChar(7);
  EXPECT_EQ(platform.bells(), 2);
  EXPECT_TRUE(RowIs(12, "ab", kWhiteOnBlue));
  EXPECT_EQ(screen.cursor_column(), 3);
}

TEST_F(TextScreenTest, BellGoesToRedirectedOutputAsItsByte) {
  platform.SetStdoutRedirected(true);
  DirectConsoleOutput console_redirected{platform, platform.output(), platform};
  // A second screen on the same platform, built with the redirected flag: the bell is then one
  // byte in the output and the platform's own bell stays silent.
  TextScreen redirected(platform, console_redirected, raiser, true);
  redirected.SoundBell();
  EXPECT_EQ(platform.stdout_bytes(), "\a");
  EXPECT_EQ(platform.bells(), 0);
}

TEST_F(TextScreenTest, ControlCodesThatAct) {
  struct Case {
    std::string text;  // written from row 15, column 1
    int row, column;
  };
  // Tab stops lie every 8 columns: column 3 goes to 9, and column 9 on to 17. Code 0x0b homes to
  // the viewport's top, row 12, and not to row 1. Left from column 1 wraps back to column 80 of
  // the row above, while up and down keep the column. Right after a full row only completes the
  // waiting wrap, giving row 16, column 1.
  const Case cases[] = {
      {"ab\t", 15, 9},
      {std::string(8, 'x') + "\t", 15, 17},
      {"ab\x0b", 12, 1},
      {"ab\n", 16, 1},
      {"ab\x1c", 15, 4},
      {"\x1d", 14, 80},
      {"ab\x1e", 14, 3},
      {"ab\x1f", 16, 3},
      {std::string(80, 'x') + "\x1c", 16, 1},
  };
  for (const Case& c : cases) {
    SetUpLikeDialogue();
    screen.PlaceCursor(15, 1);
    Write(c.text);
    EXPECT_EQ(screen.cursor_row(), c.row) << testing::PrintToString(c.text);
    EXPECT_EQ(screen.cursor_column(), c.column)
        << testing::PrintToString(c.text);
  }
}

TEST_F(TextScreenTest, CursorKeysStopAtTheViewportEdges) {
  SetUpLikeDialogue();
  screen.PlaceCursor(12, 1);
  // In the middle of the viewport, left from column 1 goes to the row above. Here that row is 11,
  // outside the viewport, so the cursor stays put.
  Write("\x1e\x1d");  // up and left on the top row, column 1
  EXPECT_EQ(screen.cursor_row(), 12);
  EXPECT_EQ(screen.cursor_column(), 1);
  screen.PlaceCursor(24, 80);
  Write("\x1f\x1c");  // down and right on the bottom row, last column
  EXPECT_EQ(screen.cursor_row(), 24);
  EXPECT_EQ(screen.cursor_column(), 80);
}

TEST_F(TextScreenTest, FormFeedClearsTheViewport) {
  SetUpLikeDialogue();
  screen.PlaceCursor(13, 1);
  // A form feed does the work of a viewport clear, so the cursor also returns to row 12 from row
  // 13.
  Write("text\x0c");
  EXPECT_TRUE(RowIs(13, "", kWhiteOnBlue));
  EXPECT_EQ(screen.cursor_row(), 12);
}

TEST_F(TextScreenTest, OtherControlCodesShowAsGlyphs) {
  SetUpLikeDialogue();
  // Backspace and escape have no effect of their own here: each is drawn and takes a cell, so
  // three codes leave the cursor in column 4.
  Write("\x01\x08\x1b");
  EXPECT_EQ(platform.GetCell(11, 0).character, 0x01);
  EXPECT_EQ(platform.GetCell(11, 1).character, 0x08);
  EXPECT_EQ(platform.GetCell(11, 2).character, 0x1b);
  EXPECT_EQ(screen.cursor_column(), 4);
}

TEST_F(TextScreenTest, RefusedArgumentsRaiseIllegalFunctionCall) {
  struct Case {
    const char* what;
    std::function<void()> call;
  };
  // Most cases lie just outside an accepted range: foreground 31 is taken elsewhere in these tests
  // and 32 is not, and a viewport bottom of 26 is one row below the 25-row screen.
  const Case cases[] = {
      {"clear kind 3", [&] { screen.ClearScreen(3); }},
      {"clear kind 0", [&] { screen.ClearScreen(0); }},
      {"mode 1", [&] { screen.SelectTextMode(1); }},
      {"no colours", [&] { screen.SetColours(std::nullopt, std::nullopt); }},
      {"foreground 32", [&] { screen.SetColours(32, 1); }},
      {"background 16", [&] { screen.SetColours(15, 16); }},
      {"border -1", [&] { screen.SetColours(15, 1, -1); }},
      {"viewport top 0", [&] { screen.SetTextViewport(0, 24); }},
      {"viewport top above bottom", [&] { screen.SetTextViewport(13, 12); }},
      {"viewport below the screen", [&] { screen.SetTextViewport(12, 26); }},
  };
  for (const Case& c : cases) {
    try {
      c.call();
      // Not fatal, so the remaining cases are still tried after one is wrongly accepted.
      ADD_FAILURE() << c.what << " was accepted";
    } catch (const Raised& raised) {
      EXPECT_EQ(raised.code, message::kIllegalFunctionCall) << c.what;
    }
  }
}

TEST_F(TextScreenTest, AttributeOfColours) {
  struct Case {
    int foreground, background;
    std::uint8_t attribute;
  };
  // The low four bits hold the foreground and the next three the background. The top bit is set in
  // the last two cases, where the foreground is 16 or more: 31 on 9 gives 0x80 + 0x10 + 0x0F =
  // 0x9F.
  const Case cases[] = {
      {15, 1, 0x1F}, {7, 0, 0x07}, {31, 9, 0x9F}, {16, 8, 0x80}};
  for (const Case& c : cases) {
    screen.SetColours(c.foreground, c.background);
    EXPECT_EQ(screen.attribute(), c.attribute);
  }
}

TEST_F(TextScreenTest, ViewportIgnoredWithRedirectedOutput) {
  DirectConsoleOutput console_redirected{platform, platform.output(), platform};
  TextScreen redirected(platform, console_redirected, raiser, true);
  redirected.SetTextViewport(12, 24);
  // The same kind of range raises an error on the console. Here the call returns before any check,
  // and the viewport keeps its starting rows 1 to 24.
  redirected.SetTextViewport(30, 40);  // not even refused
  EXPECT_EQ(redirected.viewport().top, 1);
  EXPECT_EQ(redirected.viewport().bottom, 24);
}

TEST_F(TextScreenTest, CursorShapesAndStartShapeGivenBack) {
  EXPECT_EQ(platform.CursorShape(), kCursorUnderline);
  SetUpLikeDialogue();
  EXPECT_EQ(platform.CursorShape(), kCursorHidden) << "hidden once used";
  screen.ShowCursor(false);
  EXPECT_EQ(platform.CursorShape(), kCursorUnderline);
  screen.ShowCursor(true);
  EXPECT_EQ(platform.CursorShape(), kCursorBlock);
  screen.HideCursor();
  EXPECT_EQ(platform.CursorShape(), kCursorHidden);
  screen.PlaceCursor(23, 1);
  // Gives back the shape found at the start but leaves the cursor on row 23, where the last output
  // ended.
  screen.RestoreStartScreen();
  EXPECT_EQ(platform.CursorShape(), kCursorUnderline);
  EXPECT_EQ(platform.cursor_row(), 23);
  EXPECT_EQ(screen.viewport().bottom, 24);
}

TEST(TextScreenStart, CursorOnBottomRowMovesUpAndScrollsAtFirstUse) {
  MemoryPlatform platform;
  ThrowingRaiser raiser;
  platform.PutCell(1, 0, Cell{'p', 0x07});
  // Set before the screen is built, because its constructor takes the starting row from the
  // platform. Counting from 0, this is the bottom row, 25.
  platform.SetCursorPosition(24, 0);
  DirectConsoleOutput console_screen{platform, platform.output(), platform};
  TextScreen screen(platform, console_screen, raiser, false);
  EXPECT_EQ(screen.cursor_row(), 24);
  EXPECT_EQ(platform.GetCell(1, 0).character, 'p') << "nothing drawn yet";
  // The first character carries out the delayed scroll: the "p" goes from row 2 to row 1, and the
  // "x" lands on row 24, the row the cursor already reported.
  screen.PutChar('x');
  EXPECT_EQ(platform.GetCell(0, 0).character, 'p');
  EXPECT_EQ(platform.GetCell(23, 0).character, 'x');
}

// With nothing shown a clear leaves the cells and the console's cursor
// alone; the screen's own cursor goes back to the viewport's top as ever,
// and the next step that places the cursor brings the console's along.
TEST(TextScreenStart, ClearWithNothingShownResetsOnlyTheCursorState) {
  MemoryPlatform platform;
  platform.SetShown(false);
  ThrowingRaiser raiser;
  DirectConsoleOutput console_screen{platform, platform.output(), platform};
  TextScreen screen(platform, console_screen, raiser, true);
  screen.ClearScreen();
  screen.PlaceCursor(20, 5);
  screen.PutChar('x');
  // From here the two cursors differ: the platform's stays behind the "x" at row 20, column 6,
  // while the screen's goes to row 1, column 1. Writing the "y" brings them together again.
  screen.ClearScreen(2);
  EXPECT_EQ(platform.GetCell(19, 4).character, 'x');
  EXPECT_EQ(platform.cursor_row(), 20);
  EXPECT_EQ(platform.cursor_column(), 6);
  EXPECT_EQ(screen.cursor_row(), 1);
  EXPECT_EQ(screen.cursor_column(), 1);
  EXPECT_THROW(screen.ClearScreen(1), Raised) << "still checked";
  screen.PutChar('y');
  EXPECT_EQ(platform.GetCell(0, 0).character, 'y');
  EXPECT_EQ(platform.cursor_column(), 2);
}

TEST(TextScreenStart, TrackedLineEndStaysOnViewportBottomRow) {
  MemoryPlatform platform;
  ThrowingRaiser raiser;
  DirectConsoleOutput console_screen{platform, platform.output(), platform};
  TextScreen screen(platform, console_screen, raiser, false);
  screen.SetTextViewport(12, 24);
  screen.PlaceCursor(20, 5);
  screen.TrackLineEnd();
  EXPECT_EQ(screen.cursor_row(), 21);
  EXPECT_EQ(screen.cursor_column(), 1);
  // On the viewport's bottom row a tracked line end keeps the row at 24; it must not move on to
  // 25, which lies outside the viewport.
  screen.PlaceCursor(24, 5);
  screen.TrackLineEnd();
  EXPECT_EQ(screen.cursor_row(), 24);
}

}  // namespace
}  // namespace kalendrix
