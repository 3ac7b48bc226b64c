// The whole program, run in-process on the in-memory platform: what a user
// sees on the screen and in redirected output from start to end.
#include <gtest/gtest.h>

#include <string>

#include "app/run.hpp"
#include "tests/support/expected_screen.hpp"
#include "tests/support/memory_platform.hpp"

namespace kalendrix {
namespace {

// Each test queues key presses or standard input on an in-memory platform, sets any startup facts,
// calls Go, and then checks what the run left behind: screen, cursor, bells, pauses or captured
// output bytes. A key script that runs dry throws out of the program, which is how a test can
// inspect a screen that is still waiting for input. Screen expectations grow from TitleScreen, and
// transcript expectations from TitleBlock, Line and Zone. Every run has its own platform, so
// nothing carries over between runs.
constexpr std::uint8_t kWhiteOnBlue = 0x1F;

// Builds a full 80-character row, so that comparing it also proves the rest of the row is blank.
// Columns count from 1: column 15 gives 14 leading spaces. A column below 1 would turn into a huge
// unsigned length.
std::string From(int column, std::string_view text) {
  std::string row(static_cast<std::size_t>(column - 1), ' ');
  row += text;
  row.resize(80, ' ');
  return row;
}
const std::string kBlank(80, ' ');

// The title block as it stays above the viewport, white on blue, and
// nothing else.
ExpectedScreen TitleScreen() {
  return ExpectedScreen(kWhiteOnBlue)
      .Write(3, 15, "      ***   KALENDRIX   ***")
      .Write(5, 15, "                  by Tessivar")
      .Write(8, 15,
             "Enter Starting and Ending Dates as ( Month, Day, Year ) ...");
}

// A result as rows 12 to 22 show it, and the reply's question.
ExpectedScreen ResultScreen(std::string_view dates, std::string_view totals,
                            std::string_view hint) {
  // Rows 17 and 18 are fixed text; only the dates, the totals and the closing hint on row 19
  // depend on the input.
  return TitleScreen()
      .Write(12, 15, dates)
      .Write(14, 15, totals)
      .Write(17, 15, "To determine the day of the week of the starting date,")
      .Write(18, 15, "start with the day of the week of the ending date,")
      .Write(19, 15, hint)
      .Write(22, 15, "(N)ext  or  (E)xit  ?");
}

// Runs the program until it ends or waits for a key the script lacks.
struct ProgramRun {
  MemoryPlatform platform;
  StartupFacts facts;
  // Empty while the program is still waiting for a key; set once RunProgram has returned.
  std::optional<ProcessEnd> end;
  // The exception unwinds the whole program, so a second call starts a new run and does not resume
  // the waiting one. Exceptions other than ScriptExhausted pass through to the test.
  void Go() {
    try {
      end = RunProgram(platform, facts);
    } catch (const ScriptExhausted&) {
      end.reset();
    }
  }
  std::string Row(int row) const { return platform.RowText(row); }
};

TEST(Program, TitleBlockAndFirstPrompt) {
  ProgramRun run;
  run.Go();
  ASSERT_FALSE(run.end) << "waits for the starting date";
  EXPECT_TRUE(ScreenIs(run.platform,
                       TitleScreen().Write(12, 15, "Starting Date :  ? ")));
  EXPECT_EQ(run.platform.cursor_row(), 12);
  // The prompt starts at column 15 and is 19 characters long with its trailing space, so typing
  // begins at 15 + 19 = 34.
  EXPECT_EQ(run.platform.cursor_column(), 34);
  EXPECT_EQ(run.platform.CursorShape(), kCursorUnderline);
}

TEST(Program, TypicalComputationThenExit) {
  ProgramRun run;
  run.platform.TypeTextLater("1,31,2000\r");
  run.platform.TypeTextLater("3,1,2000\r");
  run.Go();
  ASSERT_FALSE(run.end);
  // From January 31 to March 1, 2000 is 30 days, because February has 29, and 30 * 24 gives 720
  // hours. 30 days leave 2 after whole weeks, so the hint counts forward 7 - 2 = 5.
  EXPECT_TRUE(
      ScreenIs(run.platform,
               ResultScreen(" 1 / 31 / 2000    --->    3 / 1 / 2000    :",
                            "Total Time = 30 Days = .082 Years = 720 Hours",
                            "and count forward 5 days of the week.")));
  EXPECT_EQ(run.platform.CursorShape(), kCursorHidden) << "while waiting";
  EXPECT_EQ(run.platform.cursor_row(), 23);

  run.platform.TypeTextLater("E");
  // The exit is checked on a fresh run with the same dates replayed, as a run that has run out of
  // keys cannot be continued. The lower-case letter must be accepted too.
  ProgramRun again;
  again.platform.TypeTextLater("1,31,2000\r");
  again.platform.TypeTextLater("3,1,2000\r");
  again.platform.TypeTextLater("e");
  again.Go();
  ASSERT_TRUE(again.end);
  EXPECT_EQ(again.end->status, 0);
  EXPECT_EQ(again.platform.stdout_bytes(), "");
  // Leaving must not clear the result; only the cursor shape changes back.
  EXPECT_TRUE(
      ScreenIs(again.platform,
               ResultScreen(" 1 / 31 / 2000    --->    3 / 1 / 2000    :",
                            "Total Time = 30 Days = .082 Years = 720 Hours",
                            "and count forward 5 days of the week.")))
      << "left as it was";
  EXPECT_EQ(again.platform.CursorShape(), kCursorUnderline) << "given back";
  EXPECT_EQ(again.platform.cursor_row(), 23);
  EXPECT_EQ(again.platform.cursor_column(), 1);
}

TEST(Program, EntryRowsWhileEntering) {
  ProgramRun run;
  run.platform.TypeTextLater("1,31,2000\r");
  // Without Enter the second entry stays open, so both entry rows are still visible before the
  // result replaces them.
  run.platform.TypeTextLater("2,29");
  run.Go();
  EXPECT_TRUE(
      ScreenIs(run.platform, TitleScreen()
                                 .Write(12, 15, "Starting Date :  ? 1,31,2000")
                                 .Write(14, 15, "Ending Date :    ? 2,29")));
}

TEST(Program, NextStartsAgainAndOtherKeysAreRefused) {
  ProgramRun run;
  run.platform.TypeTextLater("1,31,2000\r");
  run.platform.TypeTextLater("2,29,2000\r");
  run.platform.TypeLater({ExtendedKey(59)});  // F1
  run.Go();
  EXPECT_EQ(run.platform.bells(), 1);
  // The expectation starts from TitleScreen and not ResultScreen, so the refusal must also have
  // wiped the result rows while keeping the title.
  EXPECT_TRUE(ScreenIs(run.platform,
                       TitleScreen()
                           .Write(12, 15, "N OR E ONLY !   Select again ...")
                           .Write(15, 15, "(N)ext  or  (E)xit  ?")));
  EXPECT_EQ(run.platform.cursor_row(), 16);

  ProgramRun next;
  next.platform.TypeTextLater("1,31,2000\r");
  next.platform.TypeTextLater("2,29,2000\r");
  // The refused key comes first, so the accepted one is answered from the refusal screen and must
  // still lead back to an empty first prompt.
  next.platform.TypeTextLater("x");
  next.platform.TypeTextLater("n");
  next.Go();
  EXPECT_TRUE(ScreenIs(next.platform,
                       TitleScreen().Write(12, 15, "Starting Date :  ? ")));
}

TEST(Program, ResultTexts) {
  struct Case {
    std::string start, end, dates, totals, hint;
  };
  // The hint is 7 minus the days left after whole weeks: 29 days leave 1 and give 6, and 26 leave
  // 5 and give 2. Equal dates give 7, not 0. A minus sign takes the place of the space before a
  // positive number. The 26-day case pins the long exponent form that a small year fraction near
  // .071 is printed in.
  const Case cases[] = {
      {"1,31,2000", "2,29,2000", " 1 / 31 / 2000    --->    2 / 29 / 2000    :",
       "Total Time = 29 Days = .079 Years = 696 Hours",
       "and count forward 6 days of the week."},
      {"1,1,2000", "1,1,2000", " 1 / 1 / 2000    --->    1 / 1 / 2000    :",
       "Total Time = 0 Days = 0 Years = 0 Hours",
       "and count forward 7 days of the week."},
      {"1,1,2001", "1,1,2000", " 1 / 1 / 2001    --->    1 / 1 / 2000    :",
       "Total Time =-365 Days =-.999 Years =-8760 Hours",
       "and count forward 1 days of the week."},
      {"1,1,2000", "1,27,2000", " 1 / 1 / 2000    --->    1 / 27 / 2000    :",
       "Total Time = 26 Days = 7.099999999999999D-02 Years = 624 Hours",
       "and count forward 2 days of the week."},
  };
  for (const Case& c : cases) {
    ProgramRun run;
    run.platform.TypeTextLater(c.start + "\r");
    run.platform.TypeTextLater(c.end + "\r");
    run.Go();
    EXPECT_TRUE(
        ScreenIs(run.platform, ResultScreen(c.dates, c.totals, c.hint)));
  }
}

std::string Line(std::string_view text) { return std::string(text) + "\r\n"; }
// Fourteen spaces put the text at column 15, the redirected counterpart of the column used in the
// screen expectations.
std::string Zone(std::string_view text) {
  return std::string(14, ' ') + std::string(text);
}

// The empty lines stand for the blank screen rows 1, 2, 4, 6 and 7. Nothing stands for rows 9 to
// 11, so the first prompt follows the last title line directly.
std::string TitleBlock() {
  return Line("") + Line("") + Line(Zone("      ***   KALENDRIX   ***")) +
         Line("") + Line(Zone("                  by Tessivar")) + Line("") +
         Line("") +
         Line(Zone(
             "Enter Starting and Ending Dates as ( Month, Day, Year ) ..."));
}

TEST(ProgramBatch, BothStreamsRedirectedTranscript) {
  ProgramRun run;
  // A carriage return ends each date line, while the reply is a single key that needs none.
  run.platform.SetStdin("1,31,2000\r3,1,2000\rE");
  run.platform.SetStdoutRedirected(true);
  run.Go();
  ASSERT_TRUE(run.end);
  EXPECT_EQ(run.end->status, 0);
  // A file keeps everything in sequence, so prompts and entries remain where the screen would
  // overwrite them with the result. Date lines are echoed after their prompts, but the reply key
  // is not: the transcript ends with the question.
  const std::string expected =
      TitleBlock() + Zone("Starting Date :  ? ") + Line("1,31,2000") +
      Line("") + Zone("Ending Date :    ? ") + Line("3,1,2000") + Line("") +
      Line("") + Line(Zone(" 1 / 31 / 2000    --->    3 / 1 / 2000    :")) +
      Line("") + Line(Zone("Total Time = 30 Days = .082 Years = 720 Hours")) +
      Line("") + Line("") +
      Line(Zone("To determine the day of the week of the starting date,")) +
      Line(Zone("start with the day of the week of the ending date,")) +
      Line(Zone("and count forward 5 days of the week.")) + Line("") +
      Line("") + Line(Zone("(N)ext  or  (E)xit  ?"));
  EXPECT_EQ(run.platform.stdout_bytes(), expected);
}

TEST(ProgramBatch, RefusedLineAndRefusedReplyKey) {
  ProgramRun run;
  run.platform.SetStdin("1/31/2000\r1,31,2000\r99999999999,1,1\r3,1,2000\rxE");
  run.platform.SetStdoutRedirected(true);
  run.Go();
  ASSERT_TRUE(run.end);
  const std::string& out = run.platform.stdout_bytes();
  // After a refused line only a bare question mark is printed, not the whole prompt again.
  EXPECT_NE(
      out.find(Zone("Starting Date :  ? ") + Line("1/31/2000") + Line("") +
               Line("Redo from start") + "? " + Line("1,31,2000")),
      std::string::npos)
      << out;
  // A number too large adds its own line before the same request to redo.
  EXPECT_NE(out.find(Zone("Ending Date :    ? ") + Line("99999999999,1,1") +
                     Line("") + Line("Overflow") + Line("Redo from start") +
                     "? " + Line("3,1,2000")),
            std::string::npos)
      << out;
  // The bell goes into the redirected output as a byte just ahead of the refusal text.
  EXPECT_NE(out.find("\a" + Line(Zone("N OR E ONLY !   Select again ...")) +
                     Line("") + Line("") + Line(Zone("(N)ext  or  (E)xit  ?"))),
            std::string::npos)
      << out;
}

TEST(ProgramBatch, InputEndingBeforeTheStartingDate) {
  ProgramRun run;
  run.platform.SetStdin("");
  run.platform.SetStdoutRedirected(true);
  run.Go();
  ASSERT_TRUE(run.end);
  EXPECT_EQ(run.end->status, 0);
  const std::string& out = run.platform.stdout_bytes();
  // The report opens with a line break because the prompt has left the output in the middle of a
  // line.
  const std::string tail = Zone("Starting Date :  ? ") +
                           "\r\nInput past end of file in module QUORVANT at "
                           "address 0A4C:0145\r\n";
  // Guards the subtraction below: with shorter output the unsigned difference would wrap and
  // substr would throw.
  ASSERT_GE(out.size(), tail.size());
  EXPECT_EQ(out.substr(out.size() - tail.size()), tail);
  EXPECT_EQ(run.platform.pauses(), 0) << "no key wait";
}

TEST(ProgramBatch, InputEndingAtTheReplyIsANormalEnd) {
  ProgramRun run;
  // Both dates are supplied and only the reply is missing. Here the end of input counts as an
  // exit, so the question stays the last thing written, with no error report after it.
  run.platform.SetStdin("1,31,2000\r3,1,2000\r");
  run.platform.SetStdoutRedirected(true);
  run.Go();
  ASSERT_TRUE(run.end);
  EXPECT_EQ(run.end->status, 0);
  const std::string& out = run.platform.stdout_bytes();
  const std::string tail = Line(Zone("(N)ext  or  (E)xit  ?"));
  EXPECT_EQ(out.substr(out.size() - tail.size()), tail);
}

TEST(ProgramBatch, RedirectedInputOnTheConsoleScreen) {
  // Input from a file, output on the console: the report lands on the row
  // after the starting prompt.
  ProgramRun run;
  // Only the input is redirected, so the report appears on the screen, and still no key is waited
  // for.
  run.platform.SetStdin("");
  run.Go();
  ASSERT_TRUE(run.end);
  EXPECT_TRUE(ScreenIs(
      run.platform,
      TitleScreen()
          .Write(12, 15, "Starting Date :  ? ")
          .Write(13, 1,
                 "Input past end of file in module QUORVANT at address "
                 "0A4C:0145")));
  EXPECT_EQ(run.platform.pauses(), 0);
}

TEST(ProgramEnds, BreakAtTheStartingDate) {
  ProgramRun run;
  run.platform.TypeTextLater("1,2");
  // Character code 3 is Ctrl+C, which breaks off the entry without Enter.
  run.platform.TypeLater({{3, 0x2E}});
  run.platform.TypeLater({});  // the pause passes
  // This key answers the final request to hit any key; without it the script would run dry and the
  // run would not count as ended.
  run.platform.TypeLater({CharKey('q')});
  run.Go();
  ASSERT_TRUE(run.end);
  EXPECT_EQ(run.end->status, 0);
  // The break mark follows the typed text directly, and the closing message starts at column 1,
  // outside the indented area.
  EXPECT_TRUE(ScreenIs(run.platform,
                       TitleScreen()
                           .Write(12, 15, "Starting Date :  ? 1,2*Break*")
                           .Write(13, 1, "Hit any key to return to system")));
  EXPECT_EQ(run.platform.cursor_row(), 14);
  EXPECT_EQ(run.platform.CursorShape(), kCursorUnderline);
}

TEST(ProgramEnds, BreakWithRedirectedOutputGoesToTheFile) {
  ProgramRun run;
  run.platform.SetStdoutRedirected(true);
  run.platform.TypeTextLater("1,2");
  run.platform.TypeLater({{3, 0x2E}});
  // No key is queued after the break, so the run can end only if redirected output skips the final
  // key wait.
  run.Go();
  ASSERT_TRUE(run.end);
  const std::string& out = run.platform.stdout_bytes();
  // The typed text reaches the file only with Enter.
  const std::string tail = Zone("Starting Date :  ? ") + "*Break*";
  ASSERT_GE(out.size(), tail.size());
  EXPECT_EQ(out.substr(out.size() - tail.size()), tail);
  EXPECT_EQ(run.platform.pauses(), 0);
}

TEST(ProgramStart, PlatformVersions) {
  ProgramRun old;
  // The oldest version ends silently: no message, no screen change and no exit status set. Version
  // 2.0 gets a message and status 0, and 2.10 is accepted as the lower limit.
  old.facts.version = {1, 25};
  old.Go();
  ASSERT_TRUE(old.end);
  EXPECT_FALSE(old.end->status_set);
  EXPECT_EQ(old.platform.stdout_bytes(), "");
  EXPECT_EQ(old.Row(1), kBlank);

  ProgramRun two;
  two.facts.version = {2, 0};
  two.platform.SetStdoutRedirected(true);
  two.Go();
  ASSERT_TRUE(two.end);
  EXPECT_EQ(two.end->status, 0);
  EXPECT_EQ(two.platform.stdout_bytes(), "\r\nRequires DOS 2.10 or later\r\n");
  EXPECT_EQ(two.platform.pauses(), 0);

  ProgramRun ok;
  ok.facts.version = {2, 10};
  ok.Go();
  EXPECT_FALSE(ok.end) << "runs normally";
  EXPECT_EQ(ok.Row(12), From(15, "Starting Date :  ? "));
}

TEST(ProgramStart, No87Echo) {
  struct Case {
    std::vector<std::string> environment;
    std::string echoed;
  };
  // Leading spaces of the value are dropped and trailing ones kept; a value of spaces alone prints
  // nothing, not even a line break. The name must match exactly, including case, and the first of
  // two entries wins.
  const Case cases[] = {
      {{"PATH=/bin", "NO87=   off"}, "off\r\n"},
      {{"NO87=   "}, ""},
      {{"no87=off"}, ""},
      {{"NO87=first", "NO87=second"}, "first\r\n"},
      {{"NO87X=1", "NO87= a b "}, "a b \r\n"},
  };
  for (const Case& c : cases) {
    ProgramRun run;
    run.platform.SetEnvironment(c.environment);
    run.platform.SetStdoutRedirected(true);
    run.platform.SetStdin("");
    run.Go();
    // The two line breaks are the empty lines that open the title block, so this also proves that
    // nothing else stands between the echo and the title.
    EXPECT_TRUE(run.platform.stdout_bytes().starts_with(c.echoed + "\r\n\r\n"))
        << testing::PrintToString(c.environment);
  }
}

TEST(ProgramStart, MemoryFailures) {
  ProgramRun data;
  // This failure is reported without a module and address, unlike the other two.
  data.facts.data_area_reaches_stack = false;
  data.platform.SetStdoutRedirected(true);
  data.Go();
  ASSERT_TRUE(data.end);
  EXPECT_EQ(data.platform.stdout_bytes(), "\r\nOut of memory\r\n");

  ProgramRun text;
  text.facts.text_storage_ready = false;
  // On the console the report is followed by a key wait, so the script needs an empty step for the
  // pause and then a key.
  text.platform.TypeLater({});
  text.platform.TypeLater({CharKey(' ')});
  text.Go();
  ASSERT_TRUE(text.end);
  EXPECT_EQ(text.end->status, 0);
  // The message is 53 characters long and lands on row 2, below a blank first row.
  EXPECT_EQ(text.Row(2).substr(0, 53),
            "Out of memory in module QUORVANT at address 0A4C:0006");
  EXPECT_EQ(text.Row(4).substr(0, 31), "Hit any key to return to system");
  EXPECT_EQ(text.platform.pauses(), 1);

  ProgramRun stack;
  stack.facts.stack_room_for_main = false;
  stack.platform.SetStdoutRedirected(true);
  stack.Go();
  ASSERT_TRUE(stack.end);
  EXPECT_EQ(
      stack.platform.stdout_bytes(),
      "\r\nOut of stack space in module QUORVANT at address 0A4C:000B\r\n");
}

}  // namespace
}  // namespace kalendrix
