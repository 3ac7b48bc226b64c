// The built calculator in a real terminal: an 80x25 tmux pane, driven with
// send-keys and read back with capture-pane, as a user would see it.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "platform/platform.hpp"
#include "tests/support/shell_helpers.hpp"
#include "tests/support/terminal_harness.hpp"

namespace {

namespace harness = kalendrix::harness;
using harness::CheckWhiteOnBlue;
using harness::TmuxPane;
using kalendrix::shell::HaveTmux;

using namespace std::chrono_literals;

// How long the program must have sent nothing before a check that something
// did not happen.
constexpr harness::Milliseconds kQuiet = 200ms;

// A pane of `width` x `height` running the calculator, or `command`.
class Pane : public TmuxPane {
 public:
  Pane(int width, int height, const std::string& command = KALENDRIX_BINARY)
      : TmuxPane(width, height, command) {}

  bool CursorShown() const { return Display("#{cursor_flag}") == "1"; }
  std::pair<int, int> Cursor() const {  // row and column from 1
    return {std::stoi(Display("#{cursor_y}")) + 1,
            std::stoi(Display("#{cursor_x}")) + 1};
  }
  bool WaitForCursor(int row, int column) const {
    return harness::Eventually(
        [&] { return Cursor() == std::make_pair(row, column); });
  }
  bool WaitForCursorShown(bool shown) const {
    return harness::Eventually([&] { return CursorShown() == shown; });
  }
  bool WaitForBell() const { return WaitForOutput("\a"); }
  int ProgramPid() const { return ChildPid("kalendrix"); }
  // Presses `key` until the program ends: keys pressed during the pause
  // before a key wait are thrown away, and the pause's end does not show.
  std::optional<int> PressUntilEnd(const std::string& key) const {
    if (!harness::Eventually([&] {
          Keys(key);
          return WaitForEnd(50ms).has_value();
        })) {
      return std::nullopt;
    }
    return WaitForEnd();
  }
};

// The cursor had the bright white of the dialogue's text, and the
// terminal's own colour again at the end.
void ExpectCursorColourGivenBack(const Pane& pane) {
  constexpr std::string_view kWhite = "\x1b]12;rgb:ff/ff/ff\x1b\\";
  constexpr std::string_view kOwn = "\x1b]112\x1b\\";
  ASSERT_TRUE(pane.WaitForOutput(kOwn));
  const std::string output = pane.Output();
  EXPECT_NE(output.find(kWhite), std::string::npos);
  EXPECT_GT(output.rfind(kOwn), output.rfind("\x1b]12;"));
}

class TerminalSession : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!HaveTmux()) GTEST_SKIP() << "tmux is not installed";
  }
};

std::string From(int column, const std::string& text) {
  return std::string(static_cast<std::size_t>(column - 1), ' ') + text;
}

TEST_F(TerminalSession, ComputationWithEditingKeysThenExit) {
  Pane pane(80, 25);
  ASSERT_TRUE(pane.WaitForText("Starting Date :  ?"));
  EXPECT_TRUE(pane.WaitForCursorShown(true));
  EXPECT_TRUE(pane.WaitForCursor(12, 34));
  EXPECT_EQ(pane.Row(3), From(15, "      ***   KALENDRIX   ***"));
  EXPECT_EQ(pane.Row(12), From(15, "Starting Date :  ?"));

  // "1,3,2000", back five places onto the second comma, insert "1".
  pane.Type("1,3,2000");
  pane.Keys("Left Left Left Left Left IC");
  pane.Type("1");
  EXPECT_TRUE(pane.WaitForRow(12, From(15, "Starting Date :  ? 1,31,2000")))
      << pane.Screen();
  EXPECT_TRUE(pane.WaitForCursor(12, 38));
  pane.Keys("Enter");
  ASSERT_TRUE(pane.WaitForText("Ending Date :    ?"));

  // "x3,1,2001": Home and Del remove the x, End, Backspace and a 0 mend the
  // year, Ctrl-Left goes back to its start.
  pane.Type("x3,1,2001");
  pane.Keys("Home DC End BSpace");
  pane.Type("0");
  pane.Keys("C-Left");
  EXPECT_TRUE(pane.WaitForRow(14, From(15, "Ending Date :    ? 3,1,2000")))
      << pane.Screen();
  EXPECT_TRUE(pane.WaitForCursor(14, 38));
  pane.Keys("Enter");
  ASSERT_TRUE(pane.WaitForText("(N)ext  or  (E)xit  ?"));
  EXPECT_TRUE(pane.WaitForCursorShown(false)) << "hidden at the reply";
  EXPECT_EQ(pane.Row(12),
            From(15, " 1 / 31 / 2000    --->    3 / 1 / 2000    :"));
  EXPECT_EQ(pane.Row(14),
            From(15, "Total Time = 30 Days = .082 Years = 720 Hours"));
  EXPECT_EQ(pane.Row(19), From(15, "and count forward 5 days of the week."));
  EXPECT_EQ(pane.Row(22), From(15, "(N)ext  or  (E)xit  ?"));
  EXPECT_FALSE(pane.CursorShown()) << "hidden while the reply is awaited";

  // Every cell tmux reports is bright white on blue (cells cleared with the
  // background colour it keeps as cleared and does not report).
  EXPECT_EQ(CheckWhiteOnBlue(pane.Coloured()).faults, "");

  pane.Keys("x");
  ASSERT_TRUE(pane.WaitForText("N OR E ONLY !   Select again ..."));
  pane.Keys("e");
  ASSERT_EQ(pane.WaitForEnd(), 0);
  EXPECT_TRUE(pane.SettingsGivenBack());
  EXPECT_TRUE(pane.CursorShown());
  EXPECT_EQ(pane.Row(15), From(15, "(N)ext  or  (E)xit  ?"))
      << "the last dialogue stays on the screen";
  EXPECT_NE(pane.Output().find('\a'), std::string::npos) << "the bell sounded";
  ExpectCursorColourGivenBack(pane);
}

TEST_F(TerminalSession, NextComputationAndKeysThatDoNothingOrRing) {
  Pane pane(80, 25);
  ASSERT_TRUE(pane.WaitForText("Starting Date :  ?"));
  pane.Type("1,2");
  // Keys are handled in order: once the labels that Ctrl-T shows are there,
  // F1 and F5 before it have been handled.
  pane.Keys("F1 F5 C-t");
  EXPECT_TRUE(pane.WaitForRow(
      25,
      "1       2       3       4       5       6       7       8       "
      "9       10"))
      << pane.Screen();
  // The log of what was sent lags behind the screen a little.
  EXPECT_TRUE(pane.WaitForQuiet(kQuiet));
  EXPECT_EQ(pane.Output().find('\a'), std::string::npos) << "F1 is silent";
  pane.Keys("Up");
  EXPECT_TRUE(pane.WaitForBell()) << "Up rings";
  EXPECT_TRUE(pane.WaitForCursor(12, 37)) << "the cursor stays";
  pane.Type(",1999");
  pane.Keys("Enter");
  pane.Type("1,2,2000");
  pane.Keys("Enter");
  ASSERT_TRUE(pane.WaitForText("(N)ext"));
  EXPECT_EQ(pane.Row(14),
            From(15, "Total Time = 365 Days = .999 Years = 8760 Hours"));
  pane.Keys("n");
  EXPECT_TRUE(pane.WaitForRow(14, "")) << pane.Screen();
  EXPECT_EQ(pane.Row(12), From(15, "Starting Date :  ?"));
  EXPECT_EQ(pane.Row(25).substr(0, 1), "1") << "the labels stay on";
  pane.Keys("C-t");
  EXPECT_TRUE(pane.WaitForRow(25, "")) << pane.Screen();
}

TEST_F(TerminalSession, BreakShowsBreakAndWaitsForAKey) {
  Pane pane(80, 25);
  ASSERT_TRUE(pane.WaitForText("Starting Date :  ?"));
  pane.Type("12,5");
  pane.Keys("Home C-c");
  ASSERT_TRUE(pane.WaitForText("Hit any key to return to system"));
  EXPECT_EQ(pane.Row(12), From(15, "Starting Date :  ? 12,5*Break*"));
  EXPECT_EQ(pane.Row(13), "Hit any key to return to system");
  ASSERT_EQ(pane.PressUntilEnd("q"), 0);
  EXPECT_TRUE(pane.SettingsGivenBack());
  EXPECT_TRUE(pane.CursorShown());
}

TEST_F(TerminalSession, SmallTerminalWaitsUntilItHasGrown) {
  Pane pane(60, 20);
  ASSERT_TRUE(pane.WaitForRow(
      1, "Kalendrix needs 73x24, this is 60x20. Enlarge, or q."))
      << pane.Screen();
  // In the terminal's own colours, alone on the screen.
  EXPECT_EQ(pane.Coloured().find("\x1b["), std::string::npos)
      << pane.Coloured();
  EXPECT_EQ(pane.Row(2), "");
  pane.Resize(80, 23);
  EXPECT_TRUE(pane.WaitForRowContaining(1, "this terminal is 80x23."))
      << pane.Screen();
  pane.Resize(80, 25);
  ASSERT_TRUE(pane.WaitForRow(12, From(15, "Starting Date :  ?")))
      << pane.Screen();
  pane.Type("1,31,2000");
  pane.Keys("Enter");
  pane.Type("3,1,2000");
  pane.Keys("Enter");
  ASSERT_TRUE(pane.WaitForText("Total Time = 30 Days"));
  EXPECT_TRUE(CheckWhiteOnBlue(pane.Coloured(true)).faults.empty());
  pane.Keys("E");
  ASSERT_EQ(pane.WaitForEnd(), 0);
  EXPECT_TRUE(pane.SettingsGivenBack());
}

TEST_F(TerminalSession, TinyTerminalWrapsTheWaitLine) {
  Pane pane(10, 4);
  ASSERT_TRUE(pane.WaitForRows([](const std::vector<std::string>& rows) {
    return rows.size() >= 4 && rows[0] == "Needs" && rows[1] == "73x24, is" &&
           rows[2] == "10x4; q" && rows[3] == "leaves";
  })) << pane.Screen();
  pane.Keys("q");
  ASSERT_EQ(pane.WaitForEnd(), 1);
  EXPECT_TRUE(pane.SettingsGivenBack());
}

// A window that shrinks below the dialogue's size shows the waiting line,
// keys typed meanwhile are taken, and the dialogue as it stands comes back
// once the window has grown.
TEST_F(TerminalSession, ShrinkingDuringARunShowsTheWaitLineUntilItGrows) {
  Pane pane(80, 25);
  ASSERT_TRUE(pane.WaitForText("Starting Date :  ?"));
  pane.Type("1,31");
  ASSERT_TRUE(pane.WaitForRow(12, From(15, "Starting Date :  ? 1,31")));
  pane.Resize(60, 20);
  ASSERT_TRUE(
      pane.WaitForRow(1, "Kalendrix needs 73x24, this is 60x20. Enlarge."))
      << pane.Screen();
  EXPECT_EQ(pane.Row(2), "");
  pane.Type(",2000");
  pane.Resize(10, 5);
  ASSERT_TRUE(pane.WaitForRows([](const std::vector<std::string>& rows) {
    return rows.size() >= 3 && rows[0] == "Needs" && rows[1] == "73x24, is" &&
           rows[2] == "10x5";
  })) << pane.Screen();
  // One column or one row short of the room, then just enough.
  pane.Resize(72, 24);
  ASSERT_TRUE(pane.WaitForRow(1,
                              "Kalendrix needs at least 73x24; this terminal "
                              "is 72x24. Enlarge it."))
      << pane.Screen();
  pane.Resize(73, 23);
  ASSERT_TRUE(pane.WaitForRowContaining(1, "this terminal is 73x23."))
      << pane.Screen();
  pane.Resize(73, 24);
  EXPECT_TRUE(pane.WaitForRow(12, From(15, "Starting Date :  ? 1,31,2000")))
      << pane.Screen();
  pane.Resize(80, 25);
  EXPECT_TRUE(pane.WaitForRow(3, From(15, "      ***   KALENDRIX   ***")))
      << pane.Screen();
  EXPECT_TRUE(pane.WaitForRow(12, From(15, "Starting Date :  ? 1,31,2000")))
      << pane.Screen();
  EXPECT_EQ(pane.Row(1), "");
  pane.Keys("Enter");
  pane.Type("3,1,2000");
  pane.Keys("Enter");
  ASSERT_TRUE(pane.WaitForText("Total Time = 30 Days"));
  EXPECT_TRUE(CheckWhiteOnBlue(pane.Coloured(true)).faults.empty());
  pane.Keys("E");
  ASSERT_EQ(pane.WaitForEnd(), 0);
  EXPECT_TRUE(pane.SettingsGivenBack());
}

TEST_F(TerminalSession, LeavingASmallTerminalEndsWithStatusOne) {
  for (const char* key : {"q", "Escape", "C-c"}) {
    SCOPED_TRACE(key);
    Pane pane(70, 30);
    ASSERT_TRUE(pane.WaitForRowContaining(1, "this is 70x30."));
    pane.Keys(key);
    ASSERT_EQ(pane.WaitForEnd(), 1);
    EXPECT_TRUE(pane.SettingsGivenBack());
    EXPECT_TRUE(pane.CursorShown());
    EXPECT_EQ(pane.Screen().find("Illegal"), std::string::npos);
  }
}

TEST_F(TerminalSession, SignalsWhileASmallTerminalIsWaitedFor) {
  for (const int signal : {SIGTERM, SIGHUP}) {
    SCOPED_TRACE(sigabbrev_np(signal));
    Pane pane(60, 20);
    ASSERT_TRUE(pane.WaitForRowContaining(1, "this is 60x20."));
    ASSERT_EQ(kill(pane.ProgramPid(), signal), 0);
    ASSERT_EQ(pane.WaitForEnd(), 128 + signal);
    EXPECT_TRUE(pane.SettingsGivenBack());
    EXPECT_TRUE(pane.CursorShown());
    // The shell's report of the signal is a line of its own, below the
    // waiting line.
    EXPECT_TRUE(pane.WaitForRows([](const std::vector<std::string>& rows) {
      return std::any_of(rows.begin() + 1, rows.end(), [](const auto& row) {
        return row == "Terminated" || row == "Hangup";
      });
    })) << pane.Screen();
  }
  // A stop and a return: the line again, and still no keyboard mode asked
  // for that leaving would have to undo.
  Pane pane(60, 20);
  ASSERT_TRUE(pane.WaitForRowContaining(1, "this is 60x20."));
  const int pid = pane.ProgramPid();
  ASSERT_EQ(kill(pid, SIGSTOP), 0);
  ASSERT_EQ(kill(pid, SIGCONT), 0);
  EXPECT_TRUE(harness::Eventually([&] {
    const std::string output = pane.Output();
    return output.find("\x1b[2J") != output.rfind("\x1b[2J");
  })) << "drawn again";
  pane.Keys("q");
  ASSERT_EQ(pane.WaitForEnd(), 1);
  EXPECT_TRUE(pane.SettingsGivenBack());
  EXPECT_FALSE(harness::Contains(pane.Output(), "\x1b[>4;1m"));
}

TEST_F(TerminalSession, SmallTerminalWithRedirectedOutputIsNotWaitedFor) {
  const std::string output =
      testing::TempDir() + "kalendrix_small_redirected_output";
  std::remove(output.c_str());
  Pane pane(60, 20, std::string(KALENDRIX_BINARY) + " > " + output);
  // The keys go to the program only once it reads them: after its first
  // prompt has gone to standard output.
  ASSERT_TRUE(harness::Eventually([&] {
    std::ifstream file(output);
    const std::string text((std::istreambuf_iterator<char>(file)),
                           std::istreambuf_iterator<char>());
    return harness::Contains(text, "Starting Date :  ?");
  }));
  pane.Type("1,31,2000");
  pane.Keys("Enter");
  pane.Type("3,1,2000");
  pane.Keys("Enter");
  ASSERT_EQ(pane.PressUntilEnd("e"), 0);
  EXPECT_EQ(pane.Screen().find("Kalendrix needs"), std::string::npos);
  EXPECT_TRUE(pane.SettingsGivenBack());
  std::remove(output.c_str());
}

TEST_F(TerminalSession, SmallTerminalWithRedirectedInputWaitsForTheSize) {
  Pane pane(60, 20, "printf '1,31,2000\\r3,1,2000\\rE' | " KALENDRIX_BINARY);
  ASSERT_TRUE(pane.WaitForRowContaining(1, "Enlarge, or Ctrl-C."))
      << pane.Screen();
  pane.Resize(80, 25);
  ASSERT_EQ(pane.WaitForEnd(), 0);
  EXPECT_NE(pane.Screen().find("Total Time = 30 Days"), std::string::npos)
      << pane.Screen();
  EXPECT_TRUE(pane.SettingsGivenBack());
}

TEST_F(TerminalSession, PastedLongLineStaysWithinTheLimit) {
  Pane pane(80, 25);
  ASSERT_TRUE(pane.WaitForText("Starting Date :  ?"));
  pane.Type(std::string(300, '7'));
  const auto sevens = [&] {
    const std::string screen = pane.Screen();
    return std::count(screen.begin(), screen.end(), '7');
  };
  // Groups of typed-ahead characters are placed while they fit; the first
  // group refused comes once the line holds at least 240.
  EXPECT_TRUE(pane.WaitForBell()) << "the full line rings";
  EXPECT_TRUE(harness::Eventually([&] { return sevens() >= 240; }));
  // That no more are placed can only be seen by waiting a while: until the
  // program has sent nothing for a moment.
  EXPECT_TRUE(pane.WaitForQuiet(kQuiet));
  EXPECT_LE(sevens(), 255);
  pane.Keys("Escape");
  pane.Type("1,1,2000");
  pane.Keys("Enter");
  ASSERT_TRUE(pane.WaitForText("Ending Date"));
}

TEST_F(TerminalSession, ResizesWhileTypingRedrawTheScreen) {
  Pane pane(80, 25);
  ASSERT_TRUE(pane.WaitForText("Starting Date :  ?"));
  pane.Type("1,31");
  for (int i = 0; i < 10; ++i) pane.Resize(60 + 4 * i, 20 + i);
  pane.Resize(80, 25);
  EXPECT_TRUE(pane.WaitForRow(3, From(15, "      ***   KALENDRIX   ***")))
      << pane.Screen();
  EXPECT_TRUE(pane.WaitForRow(12, From(15, "Starting Date :  ? 1,31")))
      << pane.Screen();
  pane.Type(",2000");
  pane.Keys("Enter");
  pane.Type("3,1,2000");
  pane.Keys("Enter");
  ASSERT_TRUE(pane.WaitForText("Total Time = 30 Days"));
  pane.Keys("E");
  ASSERT_EQ(pane.WaitForEnd(), 0);
  EXPECT_TRUE(pane.SettingsGivenBack());
}

struct SignalCase {
  int signal;
  bool at_reply;
};

class TerminalSignals : public TerminalSession,
                        public ::testing::WithParamInterface<SignalCase> {};

TEST_P(TerminalSignals, TerminalGivenBackAndProcessEndsByTheSignal) {
  const SignalCase c = GetParam();
  Pane pane(80, 25);
  ASSERT_TRUE(pane.WaitForText("Starting Date :  ?"));
  pane.Type("1,31,20");
  if (c.at_reply) {
    pane.Type("00");
    pane.Keys("Enter");
    pane.Type("3,1,2000");
    pane.Keys("Enter");
    ASSERT_TRUE(pane.WaitForText("(N)ext"));
    ASSERT_TRUE(pane.WaitForCursorShown(false)) << "at the reply";
  } else {
    ASSERT_TRUE(pane.WaitForRow(12, From(15, "Starting Date :  ? 1,31,20")));
  }
  const int pid = pane.ProgramPid();
  ASSERT_GT(pid, 0);
  ASSERT_EQ(kill(pid, c.signal), 0);
  const std::optional<int> status = pane.WaitForEnd();
  ASSERT_TRUE(status);
  EXPECT_EQ(*status, 128 + c.signal);
  EXPECT_TRUE(pane.SettingsGivenBack());
  EXPECT_TRUE(pane.CursorShown());
  ExpectCursorColourGivenBack(pane);
  // As after E, what the shell writes next ("Terminated") starts on a line
  // of its own: the cursor is left at the start of the line below the last
  // one the program wrote.
  const int last = c.at_reply ? 22 : 12;
  const std::string last_text = c.at_reply
                                    ? From(15, "(N)ext  or  (E)xit  ?")
                                    : From(15, "Starting Date :  ? 1,31,20");
  EXPECT_TRUE(harness::Eventually([&] {
    const std::string below = pane.Row(last + 1);
    return pane.Row(last) == last_text &&
           (below.empty() ? pane.Cursor() == std::make_pair(last + 1, 1)
                          : below[0] != ' ');
  })) << pane.Screen();
}

INSTANTIATE_TEST_SUITE_P(
    WhileTypingAndAtTheReply, TerminalSignals,
    ::testing::Values(SignalCase{SIGTERM, false}, SignalCase{SIGTERM, true},
                      SignalCase{SIGHUP, false}, SignalCase{SIGHUP, true},
                      SignalCase{SIGINT, false}, SignalCase{SIGINT, true},
                      SignalCase{SIGQUIT, false}, SignalCase{SIGQUIT, true}),
    [](const auto& info) {
      return std::string(sigabbrev_np(info.param.signal)) +
             (info.param.at_reply ? "AtReply" : "WhileTyping");
    });

// The last colour change the program sent is the reset to the terminal's
// own colours.
bool ColoursResetLast(const std::string& output) {
  static const std::regex kSgr("\x1b\\[[0-9;]*m");
  std::string last;
  for (auto it = std::sregex_iterator(output.begin(), output.end(), kSgr);
       it != std::sregex_iterator(); ++it) {
    last = it->str();
  }
  return last == "\x1b[0m";
}

// Every signal whose default action ends the process, at a date prompt.
class EveryEndingSignal : public TerminalSession,
                          public ::testing::WithParamInterface<int> {};

TEST_P(EveryEndingSignal, GivesTheTerminalBackAndEndsByIt) {
  const int signal = GetParam();
  Pane pane(80, 25);
  ASSERT_TRUE(pane.WaitForText("Starting Date :  ?"));
  pane.Type("1,31,20");
  ASSERT_TRUE(pane.WaitForRow(12, From(15, "Starting Date :  ? 1,31,20")));
  ASSERT_EQ(kill(pane.ProgramPid(), signal), 0);
  ASSERT_EQ(pane.WaitForEnd(), 128 + signal);
  EXPECT_TRUE(pane.SettingsGivenBack());
  EXPECT_TRUE(pane.CursorShown());
  EXPECT_TRUE(ColoursResetLast(pane.Output()));
  ExpectCursorColourGivenBack(pane);
}

INSTANTIATE_TEST_SUITE_P(AtADatePrompt, EveryEndingSignal,
                         ::testing::Values(SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM,
                                           SIGPROF, SIGXCPU, SIGXFSZ, SIGSYS,
                                           SIGTRAP, SIGPOLL, SIGSTKFLT, SIGPWR,
                                           SIGSEGV, SIGABRT, SIGBUS, SIGFPE,
                                           SIGILL, SIGRTMIN, SIGRTMAX),
                         [](const auto& info) {
                           if (info.param == SIGRTMIN)
                             return std::string("RTMIN");
                           if (info.param == SIGRTMAX)
                             return std::string("RTMAX");
                           return std::string(sigabbrev_np(info.param));
                         });

// In st the keys' application forms are on for the run and off again at
// every end, the signals' included; Insert works.
TEST_F(TerminalSession, StKeypadTransmitIsUndoneAtEveryEnd) {
  for (const bool by_signal : {false, true}) {
    SCOPED_TRACE(by_signal ? "by a signal" : "by the dialogue");
    Pane pane(80, 25, std::string("TERM=st-256color ") + KALENDRIX_BINARY);
    ASSERT_TRUE(pane.WaitForText("Starting Date :  ?"));
    pane.Type("1,3,2000");
    pane.Keys("Left Left Left Left Left IC");
    pane.Type("1");
    ASSERT_TRUE(pane.WaitForRow(12, From(15, "Starting Date :  ? 1,31,2000")))
        << pane.Screen();
    if (by_signal) {
      ASSERT_EQ(kill(pane.ProgramPid(), SIGTERM), 0);
      ASSERT_EQ(pane.WaitForEnd(), 128 + SIGTERM);
    } else {
      pane.Keys("C-c");
      ASSERT_TRUE(pane.WaitForText("Hit any key to return to system"));
      ASSERT_EQ(pane.PressUntilEnd("q"), 0);
    }
    EXPECT_TRUE(pane.SettingsGivenBack());
    ASSERT_TRUE(pane.WaitForOutput("\x1b[?1l\x1b>"));
    const std::string output = pane.Output();
    EXPECT_GT(output.rfind("\x1b[?1l\x1b>"), output.rfind("\x1b[?1h\x1b="));
    EXPECT_NE(output.find("\x1b[?1h\x1b="), std::string::npos);
  }
}

// A closed standard descriptor at a terminal: a closed input is an empty
// one, a closed error output changes nothing, and a closed output is a
// failed one.
TEST_F(TerminalSession, ClosedStandardDescriptors) {
  {
    SCOPED_TRACE("input");
    Pane pane(80, 25, std::string(KALENDRIX_BINARY) + " <&-");
    ASSERT_EQ(pane.WaitForEnd(), 0);
    EXPECT_TRUE(pane.WaitForText("Input past end of file")) << pane.Screen();
    EXPECT_TRUE(pane.SettingsGivenBack());
    EXPECT_TRUE(pane.CursorShown());
  }
  {
    SCOPED_TRACE("error output");
    Pane pane(80, 25, std::string(KALENDRIX_BINARY) + " 2>&-");
    ASSERT_TRUE(pane.WaitForText("Starting Date :  ?"));
    pane.Type("1,31,2000");
    pane.Keys("Enter");
    pane.Type("3,1,2000");
    pane.Keys("Enter");
    ASSERT_TRUE(pane.WaitForText("Total Time = 30 Days")) << pane.Screen();
    pane.Keys("E");
    ASSERT_EQ(pane.WaitForEnd(), 0);
    EXPECT_TRUE(pane.SettingsGivenBack());
  }
  {
    SCOPED_TRACE("output");
    Pane pane(80, 25, std::string(KALENDRIX_BINARY) + " >&-");
    ASSERT_EQ(pane.WaitForEnd(), kalendrix::kStreamFaultStatus);
    EXPECT_TRUE(pane.WaitForText(
        "kalendrix: cannot write standard output: Bad file descriptor"))
        << pane.Screen();
    EXPECT_TRUE(pane.SettingsGivenBack());
    EXPECT_TRUE(pane.CursorShown());
  }
}

// A terminal that declares it has no cursor addressing is refused before
// anything on it changes, whichever standard stream the dialogue would be
// drawn on; a batch run there is not.
TEST_F(TerminalSession, DumbTerminalIsRefused) {
  const std::string program = std::string("TERM=dumb ") + KALENDRIX_BINARY;
  const std::string dates = "printf '1,31,2000\\r3,1,2000\\rE' | ";
  const std::string refused[] = {
      program,
      // The dialogue would be drawn on standard input's terminal.
      program + " > /dev/null",
      dates + program,
  };
  for (const std::string& command : refused) {
    SCOPED_TRACE(command);
    Pane pane(80, 25, command);
    ASSERT_EQ(pane.WaitForEnd(), 1);
    EXPECT_TRUE(pane.WaitForText("kalendrix: a dumb terminal (TERM=dumb)"))
        << pane.Screen();
    EXPECT_TRUE(pane.SettingsGivenBack());
    EXPECT_FALSE(harness::Contains(pane.Output(), "\x1b")) << "nothing sent";
  }

  Pane batch(80, 25, dates + program + " | cat");
  ASSERT_EQ(batch.WaitForEnd(), 0);
  EXPECT_TRUE(batch.WaitForText("Total Time = 30 Days")) << batch.Screen();
}

TEST_F(TerminalSession, ClosedOutputPipeGivesTheTerminalBack) {
  // The reader closes its end of the pipe and then says so: from then on
  // every write to the pipe fails, however slowly either side started.
  const harness::ShellNotes reader("kalendrix-reader-" +
                                   std::to_string(getpid()));
  Pane pane(80, 25,
            std::string(KALENDRIX_BINARY) + " | { exec <&-; : > " +
                reader.Path("gone") + "; }");
  ASSERT_TRUE(harness::Eventually(
      [&] { return std::filesystem::exists(reader.dir() / "gone"); }));
  // The title block may have gone out while the reader lived; the next
  // output, the typed date written to the pipe, then finds it closed. Keys
  // typed after an earlier end stay unread.
  pane.Type("1,1,2000");
  pane.Keys("Enter");
  const std::optional<int> status = pane.WaitForEnd();
  ASSERT_TRUE(status) << pane.Screen();
  EXPECT_TRUE(pane.SettingsGivenBack());
  EXPECT_TRUE(pane.CursorShown());
}

}  // namespace
