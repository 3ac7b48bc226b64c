// The built calculator on real terminals: on a pseudo-terminal of 80x25,
// counting what it sends for typing, for a result and for a refused reply
// key; and in a tmux pane, checking what the user sees.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "tests/support/shell_helpers.hpp"
#include "tests/support/terminal_harness.hpp"

namespace {

namespace harness = kalendrix::harness;
using harness::CheckWhiteOnBlue;
using harness::ColourReport;
using harness::Contains;
using harness::Pty;
using harness::SameModes;
using harness::TmuxPane;
using kalendrix::shell::HaveTmux;

// --- The program on a pseudo-terminal.

// Types `keys` and returns what the program sends in answer: all the
// `awaited` texts, and everything it has sent by the time it waits for keys
// again.
std::string Answer(Pty& pty, std::string_view keys,
                   std::initializer_list<std::string_view> awaited) {
  if (!pty.Type(keys)) ADD_FAILURE() << "could not type";
  for (const std::string_view text : awaited) {
    if (!pty.WaitFor(text)) ADD_FAILURE() << "no " << text;
  }
  if (!pty.ReadUntilWaiting()) ADD_FAILURE() << "never waits for keys again";
  return pty.Take();
}

// In a Latin-1 terminal the glyphs go out as its bytes or as ASCII
// stand-ins, never as a byte that such a terminal takes as a control, and
// Latin-1 letters typed are taken.
TEST(TerminalProgramTest, LatinOneLocaleGetsLatinOneBytes) {
  for (const char* locale :
       {"LANG=en_US.ISO-8859-1", "LC_CTYPE=de_DE.ISO-8859-15"}) {
    SCOPED_TRACE(locale);
    Pty pty(80, 25);
    ASSERT_TRUE(pty.Start(KALENDRIX_BINARY, {"TERM=xterm", locale},
                          {"COLORTERM", "NO87", "LC_ALL"}));
    std::string sent = Answer(pty, "", {"Starting Date"});
    // Ctrl-A (the smiley), e acute and u umlaut typed as Latin-1 bytes, and
    // the same e acute in UTF-8, which is not one.
    sent += Answer(pty, "\x01\xe9\xfc\xc3\xa9", {"o\xe9\xfc"});
    EXPECT_TRUE(Contains(sent, "o\xe9\xfc")) << sent;
    sent += Answer(pty, "\x1b", {});
    for (const unsigned char c : sent) {
      EXPECT_FALSE(c >= 0x80 && c < 0xA0) << "a C1 byte: " << int{c};
    }
  }
}

TEST(TerminalProgramTest, TheDialogueSendsFewBytes) {
  Pty pty(80, 25);
  ASSERT_TRUE(pty.Start(KALENDRIX_BINARY, {"TERM=xterm-256color"},
                        {"COLORTERM", "NO87"}));
  const std::string screen = Answer(pty, "", {"Starting Date"});
  ASSERT_TRUE(Contains(screen, "Starting Date")) << screen;

  // Each character typed at the end of the entry: the glyph alone.
  std::size_t most_for_a_key = 0;
  for (const char key : std::string_view("1,31,2000")) {
    const std::string_view glyph(&key, 1);
    const std::string sent = Answer(pty, glyph, {glyph});
    EXPECT_TRUE(Contains(sent, glyph)) << sent;
    most_for_a_key = std::max(most_for_a_key, sent.size());
  }
  EXPECT_LE(most_for_a_key, 4u);

  Answer(pty, "\r", {"Ending Date"});
  Answer(pty, "3,1,2000", {"3,1,2000"});
  const std::string result =
      Answer(pty, "\r",
             {"Total Time = 30 Days = .082 Years = 720 Hours",
              "(N)ext  or  (E)xit  ?"});
  EXPECT_TRUE(Contains(result, "Total Time = 30 Days = .082 Years = 720 Hours"))
      << result;
  EXPECT_TRUE(Contains(result, "(N)ext  or  (E)xit  ?")) << result;
  EXPECT_LE(result.size(), 600u) << result;

  const std::string refusal = Answer(
      pty, "x",
      {"\a", "N OR E ONLY !   Select again ...", "(N)ext  or  (E)xit  ?"});
  EXPECT_TRUE(Contains(refusal, "\a")) << refusal;
  EXPECT_TRUE(Contains(refusal, "N OR E ONLY !   Select again ...")) << refusal;
  EXPECT_TRUE(Contains(refusal, "(N)ext  or  (E)xit  ?")) << refusal;
  EXPECT_LE(refusal.size(), 450u) << refusal;

  std::printf("bytes: largest key echo %zu, result %zu, refusal %zu\n",
              most_for_a_key, result.size(), refusal.size());

  ASSERT_TRUE(pty.Type("e"));
  EXPECT_TRUE(pty.ReadToEnd()) << "the program ends";
  const std::string end = pty.Take();
  EXPECT_TRUE(Contains(end, "\x1b[?25h")) << end;
  EXPECT_TRUE(Contains(end, "\x1b[0m")) << end;
  const std::optional<int> status = pty.WaitForExit();
  ASSERT_TRUE(status);
  ASSERT_TRUE(WIFEXITED(*status));
  EXPECT_EQ(WEXITSTATUS(*status), 0);
  EXPECT_TRUE(SameModes(pty.Modes(), pty.initial_modes()));
}

// --- The program in tmux.

// An 80x25 pane running the program after `environment`, a command prefix.
TmuxPane ProgramPane(const std::string& environment) {
  return TmuxPane(80, 25, environment + " " + KALENDRIX_BINARY);
}

// The cursor: column and row from 0, and whether it is shown.
std::string Cursor(const TmuxPane& pane) {
  return pane.Display("#{cursor_x} #{cursor_y} #{cursor_flag}");
}
bool CursorBecomes(const TmuxPane& pane, std::string_view cursor) {
  return harness::Eventually([&] { return Cursor(pane) == cursor; });
}

TEST(TerminalProgramTest, InTmuxTheScreenCursorAndSettingsAreRight) {
  if (!HaveTmux()) GTEST_SKIP() << "tmux is not installed";
  const TmuxPane pane = ProgramPane("");
  ASSERT_TRUE(pane.WaitForRowContaining(12, "Starting Date")) << pane.Screen();

  std::vector<std::string> rows = pane.Rows();
  const std::string margin(14, ' ');
  EXPECT_EQ(rows[2], margin + "      ***   KALENDRIX   ***");
  for (const int row : {3, 5, 8}) {
    const std::string& text = rows[static_cast<std::size_t>(row - 1)];
    EXPECT_GT(text.size(), 14u) << "row " << row;
    EXPECT_EQ(text.substr(0, 14), margin) << "row " << row;
  }
  EXPECT_EQ(rows[7].substr(14, 5), "Enter");
  for (const int row : {1, 2, 4, 6, 7, 9, 10, 11, 13, 25}) {
    EXPECT_EQ(rows[static_cast<std::size_t>(row - 1)], "") << "row " << row;
  }
  EXPECT_EQ(CheckWhiteOnBlue(pane.Coloured()).faults, "");

  // Waiting for the date: an underline cursor after the prompt.
  EXPECT_TRUE(CursorBecomes(pane, "33 11 1")) << Cursor(pane);
  EXPECT_TRUE(pane.WaitForOutput("\x1b[3 q")) << "an underline cursor";
  std::string log = pane.Output();
  // Not hidden: either never, or shown again since.
  const std::size_t visibility = log.rfind("\x1b[?25");
  if (visibility != std::string::npos) {
    EXPECT_EQ(log.substr(visibility, 6), "\x1b[?25h");
  }
  pane.Type("1,31,2000");
  ASSERT_TRUE(pane.WaitForRowContaining(12, "? 1,31,2000"));
  EXPECT_TRUE(CursorBecomes(pane, "42 11 1")) << Cursor(pane);

  pane.Keys("Enter");
  ASSERT_TRUE(pane.WaitForRowContaining(14, "Ending Date"));
  pane.Type("3,1,2000");
  ASSERT_TRUE(pane.WaitForRowContaining(14, "3,1,2000"));
  pane.Keys("Enter");
  ASSERT_TRUE(pane.WaitForRowContaining(22, "(N)ext  or  (E)xit  ?"));
  const std::vector<std::string> result = pane.Rows();
  EXPECT_EQ(result[11], margin + " 1 / 31 / 2000    --->    3 / 1 / 2000    :");
  EXPECT_EQ(result[13],
            margin + "Total Time = 30 Days = .082 Years = 720 Hours");
  EXPECT_EQ(result[2], rows[2]) << "the title stays";
  // The reply is awaited with the cursor hidden.
  EXPECT_TRUE(harness::Eventually([&] {
    const std::string cursor = Cursor(pane);
    return cursor.substr(cursor.size() - 1) == "0";
  })) << Cursor(pane);
  EXPECT_EQ(CheckWhiteOnBlue(pane.Coloured()).faults, "");

  // A window too small for the dialogue shows the waiting line; the old
  // size again shows all of the dialogue.
  pane.Resize(60, 20);
  EXPECT_TRUE(pane.WaitForRows([&](const std::vector<std::string>& now) {
    return now[0] == "Kalendrix needs 73x24, this is 60x20. Enlarge." &&
           now[11].empty();
  })) << pane.Screen();
  EXPECT_TRUE(pane.WaitForOutput("\x1b[2J")) << "cleared and drawn again";
  pane.Resize(80, 25);
  EXPECT_TRUE(pane.WaitForRows([&](const std::vector<std::string>& now) {
    return now == result;
  })) << pane.Screen();
  EXPECT_EQ(CheckWhiteOnBlue(pane.Coloured()).faults, "");

  pane.Type("e");
  ASSERT_TRUE(pane.WaitForEnd());
  EXPECT_EQ(pane.File("status"), "0\n");
  EXPECT_EQ(pane.File("after"), pane.File("before"));
  // The screen still shows the last dialogue.
  const std::vector<std::string> after = pane.Rows();
  EXPECT_EQ(after[11], result[11]);
  EXPECT_EQ(after[21], result[21]);
  // The terminal's keyboard modes are given back, before the last colour
  // reset.
  EXPECT_TRUE(pane.WaitForOutput("\x1b[>4m\x1b[0m"));
  log = pane.Output();
  EXPECT_TRUE(Contains(log.substr(log.rfind("\x1b[?25")), "\x1b[?25h"));
  EXPECT_TRUE(Contains(log, "\x1b[0 q")) << "the terminal's own cursor back";
}

// Where erasing does not paint the background (GNU screen) every cell is
// written, and tmux then reports each of the 25 x 80 cells in its colours.
TEST(TerminalProgramTest, WithoutBackgroundEraseEveryCellIsWhiteOnBlue) {
  if (!HaveTmux()) GTEST_SKIP() << "tmux is not installed";
  const TmuxPane pane = ProgramPane("env -u TMUX TERM=screen");
  ASSERT_TRUE(pane.WaitForRowContaining(12, "Starting Date"));
  const ColourReport report = CheckWhiteOnBlue(pane.Coloured(true));
  EXPECT_EQ(report.faults, "");
  ASSERT_EQ(report.cells_per_row.size(), 25u);
  for (std::size_t row = 0; row < 25; ++row) {
    EXPECT_EQ(report.cells_per_row[row], 80) << "row " << row + 1;
  }
}

}  // namespace
