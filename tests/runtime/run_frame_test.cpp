/*
 * Ends a run in each way RunFrame offers and checks what the user would see: the error report or
 * break message, the wait for a key, the exit status and the pending code. A platform kept in
 * memory supplies scripted keys and records output, screen cells and pauses. Tests set the
 * redirection, call site and screen first, because FatalError and BreakProgram leave by throwing.
 * Where a TextScreen is attached, its tracked cursor row is checked as well.
 */
#include "runtime/run_frame.hpp"

#include <gtest/gtest.h>

#include "screen/text_screen.hpp"
#include "tests/support/memory_platform.hpp"

namespace kalendrix {
namespace {

// Each member is built from those declared above it, so their order must stay as it is.
class RunFrameTest : public ::testing::Test {
 protected:
  // A dialogue screen with the cursor at `row`, column 1.
  void SetUpScreen(int row) {
    screen.SelectTextMode(0);
    // Foreground 15 on background 1 makes the attribute 1 * 16 + 15 = 0x1F, which the console
    // report must keep.
    screen.SetColours(15, 1, 0);
    screen.ClearScreen();
    // The viewport ends at row 24, leaving row 25 outside it for the bottom row test.
    screen.SetTextViewport(12, 24);
    screen.PlaceCursor(row, 1);
  }
  // Relies on FatalError leaving by an exception, as nothing is returned after the try. Only
  // ProcessEnd is caught; an InlineError would pass through to the test.
  ProcessEnd Fail(MessageCode code) {
    try {
      frame.FatalError(code);
    } catch (const ProcessEnd& end) {
      return end;
    }
  }

  MemoryPlatform platform;
  DirectConsoleOutput console{platform, platform.output(), platform};
  RunFrame frame{platform, platform, console};
  TextScreen screen{platform, console, frame, false};
};

TEST_F(RunFrameTest, ReportOfANumberedErrorToRedirectedOutput) {
  platform.SetStdoutRedirected(true);
  frame.SetRedirection(false, true);
  // Printed as segment and offset, each padded to four hexadecimal digits: 0A4C:0145.
  frame.SetCallSite({0x0A4C, 0x0145});
  const ProcessEnd end = Fail(message::kInputPastEndOfFile);
  EXPECT_EQ(platform.stdout_bytes(),
            "\r\nInput past end of file in module QUORVANT at address "
            "0A4C:0145\r\n");
  EXPECT_EQ(end.status, 0);
  EXPECT_EQ(frame.pending_code(), message::kInputPastEndOfFile);
  EXPECT_EQ(platform.pauses(), 0) << "no key wait with redirected output";
}

// The codes 0x0005 and 0x1005 share the low byte 5 and must give the same report.
TEST_F(RunFrameTest, CodeWithHighByteZeroReportsAsItsNumberedError) {
  platform.SetStdoutRedirected(true);
  frame.SetRedirection(false, true);
  frame.SetCallSite({0xBEEF, 0x00A0});
  Fail(0x0005);
  const std::string short_form = platform.stdout_bytes();
  // A second platform and frame, so that the second report isn't appended to the bytes of the
  // first.
  MemoryPlatform other;
  other.SetStdoutRedirected(true);
  DirectConsoleOutput other_console(other, other.output(), other);
  RunFrame other_frame(other, other, other_console);
  other_frame.SetRedirection(false, true);
  other_frame.SetCallSite({0xBEEF, 0x00A0});
  try {
    other_frame.FatalError(0x1005);
  } catch (const ProcessEnd&) {
  }
  EXPECT_EQ(short_form, other.stdout_bytes());
  EXPECT_EQ(short_form,
            "\r\nIllegal function call in module QUORVANT at address "
            "BEEF:00A0\r\n");
}

// No call site is set, and none is needed: these codes print neither module nor address.
TEST_F(RunFrameTest, StartupFailureCodesPrintTheirTextAlone) {
  platform.SetStdoutRedirected(true);
  Fail(message::kRequiresDos210);
  EXPECT_EQ(platform.stdout_bytes(), "\r\nRequires DOS 2.10 or later\r\n");
}

TEST_F(RunFrameTest, ReportAtTheConsoleKeepsColoursAndWaitsForAKey) {
  SetUpScreen(14);
  frame.AttachScreen(&screen);
  frame.SetCallSite({0x0A4C, 0x018E});
  platform.TypeKeys({CharKey('a')});   // typed before: discarded
  platform.TypeLater({CharKey('b')});  // typed during the pause: discarded
  platform.TypeLater({CharKey('c')});  // ends the wait
  platform.TypeLater({CharKey('d')});  // never read
  const ProcessEnd end = Fail(message::kOverflow);
  EXPECT_EQ(end.status, 0);
  EXPECT_EQ(platform.RowText(15).substr(0, 54),
            "Overflow in module QUORVANT at address 0A4C:018E      ");
  // GetCell counts from 0 while RowText counts from 1, so this is the first cell of row 15, where
  // the report stands.
  EXPECT_EQ(platform.GetCell(14, 0).attribute, 0x1F);
  EXPECT_EQ(platform.RowText(16).substr(0, 31), std::string(31, ' '));
  EXPECT_EQ(platform.RowText(17).substr(0, 31),
            "Hit any key to return to system");
  EXPECT_EQ(platform.pauses(), 1);
  EXPECT_EQ(platform.keys_waiting(), 0u);
  EXPECT_EQ(platform.CursorShape(), kCursorUnderline) << "shown at the end";
  // Four tracked line ends from row 14: the cursor shows at row 18.
  EXPECT_EQ(screen.cursor_row(), 18);
  EXPECT_EQ(platform.cursor_row(), 18);
}

TEST_F(RunFrameTest, ReportOnTheViewportBottomRowLeavesTrackedRowThere) {
  SetUpScreen(24);
  frame.AttachScreen(&screen);
  // The first flag alone is enough to drop the key wait; the report still goes to the screen.
  frame.SetRedirection(true, false);  // no key wait
  Fail(message::kInputPastEndOfFile);
  // The tracked row stays at the viewport's bottom although the text itself went to row 25.
  EXPECT_EQ(screen.cursor_row(), 24);
  // Written on row 25; its closing line end moved the whole screen up.
  EXPECT_EQ(platform.RowText(24).substr(0, 22), "Input past end of file");
}

// With the handler set, the error arrives as InlineError instead of ending the run. Taking it
// clears the handler and leaves no pending code, so a later error isn't caught by the same
// setting.
TEST_F(RunFrameTest, InlineHandlerTakesTheErrorOnce) {
  frame.SetInlineErrorHandler(true);
  try {
    frame.FatalError(message::kTypeMismatch);
    FAIL();
  } catch (const InlineError& error) {
    EXPECT_EQ(error.code, message::kTypeMismatch);
  }
  EXPECT_FALSE(frame.inline_error_handler());
  EXPECT_EQ(frame.pending_code(), 0);
}

TEST_F(RunFrameTest, BreakWritesAtTheCursorAndGivesBreakCheckingBack) {
  SetUpScreen(12);
  frame.AttachScreen(&screen);
  frame.SwitchBreakCheckingOff();
  EXPECT_FALSE(platform.BreakChecking());
  screen.PlaceCursor(12, 38);
  // An empty batch uses up the pause, so that 'k' comes afterwards and answers the key wait.
  platform.TypeLater({});  // the pause passes
  platform.TypeLater({CharKey('k')});
  try {
    frame.BreakProgram();
  } catch (const ProcessEnd& end) {
    EXPECT_EQ(end.status, 0);
  }
  // Column 38 is index 37 of the row's text.
  EXPECT_EQ(platform.RowText(12).substr(37, 7), "*Break*");
  EXPECT_EQ(platform.RowText(13).substr(0, 31),
            "Hit any key to return to system");
  EXPECT_TRUE(platform.BreakChecking());
  EXPECT_EQ(frame.pending_code(), message::kBreak);
}

// Redirected output gets the bare word, with no line ends, prompt or pause.
TEST_F(RunFrameTest, BreakWithRedirectedOutputEndsAtOnce) {
  platform.SetStdoutRedirected(true);
  frame.SetRedirection(false, true);
  try {
    frame.BreakProgram();
  } catch (const ProcessEnd&) {
  }
  EXPECT_EQ(platform.stdout_bytes(), "*Break*");
  EXPECT_EQ(platform.pauses(), 0);
}

}  // namespace
}  // namespace kalendrix
