// The built calculator in a real terminal: an 80x25 tmux pane, driven with
// send-keys and read back with capture-pane, as a user would see it.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/shell_helpers.hpp"

namespace {

using kalendrix::shell::HaveTmux;
using kalendrix::shell::Quote;
using kalendrix::shell::ReadFile;
using kalendrix::shell::Shell;

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// One private tmux server with one pane that runs the calculator inside a
// shell which notes the terminal settings before and after, and the status.
class Pane {
 public:
  // The pipe is attached only after the pane's shell has started, so the output file need not hold
  // the program's very first bytes. Tests read the opening screen with capture-pane and use the
  // file for later events such as the bell.
  Pane(int width, int height, const std::string& program_command = "") {
    static int counter = 0;
    // The process id keeps test processes running in parallel apart, and the counter keeps the
    // panes of one process apart. Process 4321 names its first two panes kalendrix-test-4321-1 and
    // kalendrix-test-4321-2.
    name_ = "kalendrix-test-" + std::to_string(getpid()) + "-" +
            std::to_string(++counter);
    dir_ = fs::temp_directory_path() / name_;
    fs::create_directories(dir_);
    const std::string program = program_command.empty()
                                    ? std::string(KALENDRIX_BINARY)
                                    : program_command;
    // The order matters: $? has to be read straight after the program, and the rename to "status"
    // comes last. Once "status" exists, it is completely written and "after" is too. The final
    // sleep keeps the pane open so that its screen can still be read after the program has ended.
    const std::string script =
        "stty -g > " + (dir_ / "before").string() + "; " + program +
        "; echo $? > " + (dir_ / "status.tmp").string() + "; stty -g > " +
        (dir_ / "after").string() + "; mv " + (dir_ / "status.tmp").string() +
        " " + (dir_ / "status").string() + "; exec sleep 600";
    // Quoted twice because two shells take it apart: the one that runs the tmux command and the
    // one tmux starts in the pane. The script then reaches sh -c as a single argument.
    Tmux("new-session -d -x " + std::to_string(width) + " -y " +
         std::to_string(height) + " " + Quote("sh -c " + Quote(script)));
    Tmux("pipe-pane -o " + Quote("cat >> " + (dir_ / "output").string()));
  }
  ~Pane() {
    // The server goes first, which closes the pane and its pipe, and then the directory they write
    // to. The error_code overload keeps a failed removal from throwing out of the destructor.
    Tmux("kill-server");
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }

  std::string Tmux(const std::string& arguments) {
    // -L gives each pane a server of its own, so kill-server cannot end anyone else's sessions.
    // Error messages are dropped, so a failed command looks like empty output to the callers.
    return Shell("tmux -L " + name_ + " " + arguments + " 2>/dev/null");
  }
  // Not quoted, so one string can carry several tmux key names, as in "Home DC End BSpace". Type
  // sends its text literally instead, so a word that is also a key name is typed letter by letter.
  void Keys(const std::string& keys) { Tmux("send-keys " + keys); }
  void Type(const std::string& text) { Tmux("send-keys -l " + Quote(text)); }
  std::vector<std::string> Rows() {
    std::vector<std::string> rows;
    std::stringstream text(Tmux("capture-pane -p"));
    for (std::string row; std::getline(text, row);) rows.push_back(row);
    return rows;
  }
  std::string Row(int row) {  // from 1, trailing blanks removed by tmux
    const auto rows = Rows();
    // A row below the captured screen reads as empty; `row` has to be at least 1.
    return row - 1 < static_cast<int>(rows.size()) ? rows[row - 1] : "";
  }
  std::string Screen() { return Tmux("capture-pane -p"); }
  std::string ColouredScreen() { return Tmux("capture-pane -p -e"); }
  std::string Display(const std::string& format) {
    std::string value = Tmux("display -p " + Quote(format));
    while (!value.empty() && value.back() == '\n') value.pop_back();
    return value;
  }
  bool CursorShown() { return Display("#{cursor_flag}") == "1"; }
  // tmux counts from 0, hence the added 1. The two halves come from separate queries, so a cursor
  // on the move can give a mixed pair; WaitForCursor polls until the expected one is seen.
  std::pair<int, int> Cursor() {  // row and column from 1
    return {std::stoi(Display("#{cursor_y}")) + 1,
            std::stoi(Display("#{cursor_x}")) + 1};
  }
  // Waits until the screen holds `text`.
  bool WaitFor(const std::string& text, std::chrono::milliseconds limit = 5s) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
      // The capture has a line break after each row, so `text` has to lie within one row to be
      // found.
      if (Screen().find(text) != std::string::npos) return true;
      std::this_thread::sleep_for(20ms);
    }
    return false;
  }
  // Waits for the program to end; its status as the shell saw it.
  std::optional<int> WaitForEnd(std::chrono::milliseconds limit = 5s) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
      if (fs::exists(dir_ / "status")) {
        // stoi stops at the line break that echo wrote: "143\n" gives 143.
        return std::stoi(ReadFile(dir_ / "status"));
      }
      std::this_thread::sleep_for(20ms);
    }
    return std::nullopt;
  }
  bool SettingsGivenBack() {
    const std::string before = ReadFile(dir_ / "before");
    // Valid only after WaitForEnd has returned a status, because "after" is written just before
    // it. The check for an empty "before" keeps two missing notes from counting as equal.
    return !before.empty() && before == ReadFile(dir_ / "after");
  }
  // The calculator's process id: the child of the pane's shell.
  int ProgramPid() {
    const std::string shell = Display("#{pane_pid}");
    for (const auto& entry : fs::directory_iterator("/proc")) {
      const std::string stat = ReadFile(entry.path() / "stat");
      // pid (name) state ppid ...
      const std::size_t name_end = stat.rfind(')');
      // The name may itself contain blanks or parentheses, so the fields are counted from the last
      // ')'.
      if (name_end == std::string::npos ||
          stat.find("(kalendrix)") == std::string::npos) {
        continue;
      }
      // From "4711 (kalendrix) S 4700 ..." this reads the state S and the parent 4700, and 4711 is
      // returned if the pane's process is 4700. The parent check tells this program from those in
      // panes of other tests.
      std::stringstream rest(stat.substr(name_end + 1));
      std::string state, parent;
      rest >> state >> parent;
      if (parent == shell) return std::stoi(entry.path().filename().string());
    }
    return 0;
  }
  std::string Output() { return ReadFile(dir_ / "output"); }
  // Waits a moment, for checks that something did not happen.
  void Settle() { std::this_thread::sleep_for(150ms); }
  // Polls until `done` holds or the time is up.
  template <typename Condition>
  bool Eventually(Condition done, std::chrono::milliseconds limit = 5s) {
    const auto end = std::chrono::steady_clock::now() + limit;
    for (;;) {
      // Tested before the clock, so the condition is tried at least once and once more after the
      // last sleep.
      if (done()) return true;
      if (std::chrono::steady_clock::now() >= end) return false;
      std::this_thread::sleep_for(20ms);
    }
  }
  // The whole row has to match, margin included. An empty `text` waits for the row to become
  // blank.
  bool WaitForRow(int row, const std::string& text) {
    return Eventually([&] { return Row(row) == text; });
  }
  bool WaitForCursor(int row, int column) {
    return Eventually([&] { return Cursor() == std::make_pair(row, column); });
  }
  bool WaitForCursorShown(bool shown) {
    return Eventually([&] { return CursorShown() == shown; });
  }
  // Searches everything sent since the pipe was attached, so it can only show a first bell. A
  // check for silence has to come before anything that rings.
  bool WaitForBell() {
    return Eventually([&] { return Output().find('\a') != std::string::npos; });
  }

 private:
  std::string name_;
  fs::path dir_;
};

// Walks a `capture-pane -e` text and names the first cell that is not
// bright white on blue (blanks may have any foreground); empty if none.
std::string NotWhiteOnBlue(const std::string& capture) {
  // 39 and 49 are the SGR codes for the default colours. The colours carry over from one row to
  // the next until a sequence changes them.
  int foreground = 39, background = 49, row = 1, column = 1;
  for (std::size_t i = 0; i < capture.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(capture[i]);
    if (c == '\x1b' && i + 1 < capture.size() && capture[i + 1] == '[') {
      const std::size_t end = capture.find('m', i);
      if (end == std::string::npos) break;
      std::stringstream parameters(capture.substr(i + 2, end - i - 2));
      for (std::string p; std::getline(parameters, p, ';');) {
        const int n = p.empty() ? 0 : std::stoi(p);
        if (n == 0) foreground = 39, background = 49;
        if ((n >= 30 && n <= 39) || (n >= 90 && n <= 97)) foreground = n;
        if ((n >= 40 && n <= 49) || (n >= 100 && n <= 107)) background = n;
      }
      // Leaves i on the 'm'; the loop's own step then moves past it.
      i = end;
      continue;
    }
    if (c == '\n') {
      ++row;
      column = 1;
      continue;
    }
    // A character is judged and counted once, at its first byte. Of the three bytes E2 95 90, the
    // last two are skipped here, so the column advances by one.
    if ((c & 0xC0) == 0x80) continue;  // inside a UTF-8 character
    if (background != 44 || (c != ' ' && foreground != 97)) {
      return "row " + std::to_string(row) + " column " + std::to_string(column);
    }
    ++column;
  }
  return "";
}

// A skip in SetUp also keeps the test body from running, so no test starts a pane without tmux.
class TerminalSession : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!HaveTmux()) GTEST_SKIP() << "tmux is not installed";
  }
};

// Builds the expected row for text that starts at `column`: From(15, "E") is 14 blanks and the E.
// Columns start at 1; 0 would turn into a huge length.
std::string From(int column, const std::string& text) {
  return std::string(static_cast<std::size_t>(column - 1), ' ') + text;
}

TEST_F(TerminalSession, ComputationWithEditingKeysThenExit) {
  Pane pane(80, 25);
  ASSERT_TRUE(pane.WaitFor("Starting Date :  ?"));
  EXPECT_TRUE(pane.WaitForCursorShown(true));
  // The prompt's 18 characters fill columns 15 to 32, a blank follows, and the entry starts in
  // column 34.
  EXPECT_TRUE(pane.WaitForCursor(12, 34));
  EXPECT_EQ(pane.Row(3), From(15, "      ***   KALENDRIX   ***"));
  EXPECT_EQ(pane.Row(12), From(15, "Starting Date :  ?"));

  // "1,3,2000", back five places onto the second comma, insert "1".
  pane.Type("1,3,2000");
  // Eight characters leave the cursor in column 42, and five steps back put it on the comma in
  // column 37. IC is tmux's name for the Insert key; the inserted "1" moves the cursor to 38.
  pane.Keys("Left Left Left Left Left IC");
  pane.Type("1");
  EXPECT_TRUE(pane.WaitForRow(12, From(15, "Starting Date :  ? 1,31,2000")))
      << pane.Screen();
  EXPECT_TRUE(pane.WaitForCursor(12, 38));
  pane.Keys("Enter");
  ASSERT_TRUE(pane.WaitFor("Ending Date :    ?"));

  // "x3,1,2001": Home and Del remove the x, End, Backspace and a 0 mend the
  // year, Ctrl-Left goes back to its start.
  pane.Type("x3,1,2001");
  pane.Keys("Home DC End BSpace");
  pane.Type("0");
  pane.Keys("C-Left");
  EXPECT_TRUE(pane.WaitForRow(14, From(15, "Ending Date :    ? 3,1,2000")))
      << pane.Screen();
  // The entry starts in column 34, so the year after "3,1," starts in column 38.
  EXPECT_TRUE(pane.WaitForCursor(14, 38));
  pane.Keys("Enter");
  ASSERT_TRUE(pane.WaitFor("(N)ext  or  (E)xit  ?"));
  // Polled, because the prompt can be on the screen a moment before the cursor is hidden.
  EXPECT_TRUE(pane.WaitForCursorShown(false)) << "hidden at the reply";
  EXPECT_EQ(pane.Row(12),
            From(15, " 1 / 31 / 2000    --->    3 / 1 / 2000    :"));
  // The year 2000 has a February 29, so January 31 to March 1 is 29 + 1 = 30 days, and 30 x 24 =
  // 720 hours.
  EXPECT_EQ(pane.Row(14),
            From(15, "Total Time = 30 Days = .082 Years = 720 Hours"));
  EXPECT_EQ(pane.Row(19), From(15, "and count forward 5 days of the week."));
  EXPECT_EQ(pane.Row(22), From(15, "(N)ext  or  (E)xit  ?"));
  EXPECT_FALSE(pane.CursorShown()) << "hidden while the reply is awaited";

  // Every cell tmux reports is bright white on blue (cells cleared with the
  // background colour it keeps as cleared and does not report).
  EXPECT_EQ(NotWhiteOnBlue(pane.ColouredScreen()), "");

  pane.Keys("x");
  ASSERT_TRUE(pane.WaitFor("N OR E ONLY !   Select again ..."));
  pane.Keys("e");
  // An empty optional never equals 0, so running out of time fails here as well as a wrong status.
  ASSERT_EQ(pane.WaitForEnd(), 0);
  EXPECT_TRUE(pane.SettingsGivenBack());
  EXPECT_TRUE(pane.CursorShown());
  // After the refused x the prompt is expected on row 15, no longer on row 22.
  EXPECT_EQ(pane.Row(15), From(15, "(N)ext  or  (E)xit  ?"))
      << "the last dialogue stays on the screen";
  EXPECT_NE(pane.Output().find('\a'), std::string::npos) << "the bell sounded";
}

TEST_F(TerminalSession, NextComputationAndKeysThatDoNothingOrRing) {
  Pane pane(80, 25);
  ASSERT_TRUE(pane.WaitFor("Starting Date :  ?"));
  pane.Type("1,2");
  pane.Keys("F1 F5");
  // Silence cannot be polled for, so the keys get a moment to take effect. This has to precede the
  // Up key, whose bell stays in the output file.
  pane.Settle();
  EXPECT_EQ(pane.Output().find('\a'), std::string::npos) << "F1 is silent";
  pane.Keys("Up");
  EXPECT_TRUE(pane.WaitForBell()) << "Up rings";
  pane.Keys("C-t");
  EXPECT_TRUE(pane.WaitForRow(
      25,
      "1       2       3       4       5       6       7       8       "
      "9       10"))
      << pane.Screen();
  // Column 34 plus the three characters of "1,2": showing the labels on row 25 must not move the
  // cursor.
  EXPECT_TRUE(pane.WaitForCursor(12, 37)) << "the cursor stays";
  pane.Type(",1999");
  pane.Keys("Enter");
  pane.Type("1,2,2000");
  pane.Keys("Enter");
  ASSERT_TRUE(pane.WaitFor("(N)ext"));
  // 365 / 365.25 is .9993, shown as .999; a year of exactly 365 days would give 1 instead. The
  // hours are 365 x 24 = 8760.
  EXPECT_EQ(pane.Row(14),
            From(15, "Total Time = 365 Days = .999 Years = 8760 Hours"));
  pane.Keys("n");
  // Row 14 held the total, so its going blank shows that the new dialogue has replaced the result.
  EXPECT_TRUE(pane.WaitForRow(14, "")) << pane.Screen();
  EXPECT_EQ(pane.Row(12), From(15, "Starting Date :  ?"));
  EXPECT_EQ(pane.Row(25).substr(0, 1), "1") << "the labels stay on";
  pane.Keys("C-t");
  EXPECT_TRUE(pane.WaitForRow(25, "")) << pane.Screen();
}

TEST_F(TerminalSession, BreakShowsBreakAndWaitsForAKey) {
  Pane pane(80, 25);
  ASSERT_TRUE(pane.WaitFor("Starting Date :  ?"));
  pane.Type("12,5");
  pane.Keys("Home C-c");
  ASSERT_TRUE(pane.WaitFor("Hit any key to return to system"));
  // Home had put the cursor on the first character, yet *Break* is expected after the last one
  // typed.
  EXPECT_EQ(pane.Row(12), From(15, "Starting Date :  ? 12,5*Break*"));
  EXPECT_EQ(pane.Row(13), "Hit any key to return to system");
  std::this_thread::sleep_for(700ms);  // past the pause
  pane.Keys("q");
  // Ctrl-C typed at the keyboard ends in an ordinary exit with status 0, unlike a SIGINT sent from
  // outside, for which TerminalSignals expects 130.
  ASSERT_EQ(pane.WaitForEnd(), 0);
  EXPECT_TRUE(pane.SettingsGivenBack());
  EXPECT_TRUE(pane.CursorShown());
}

TEST_F(TerminalSession, TooSmallTerminalReportsAndWaitsForAKey) {
  // Five rows fewer than the 25 the other tests start with.
  Pane pane(80, 20);
  ASSERT_TRUE(pane.WaitFor("Hit any key to return to system"));
  EXPECT_NE(pane.Screen().find("Illegal function call in module QUORVANT at "
                               "address 0A4C:0114"),
            std::string::npos)
      << pane.Screen();
  std::this_thread::sleep_for(700ms);
  pane.Keys("Enter");
  ASSERT_EQ(pane.WaitForEnd(), 0);
  EXPECT_TRUE(pane.SettingsGivenBack());
  EXPECT_TRUE(pane.CursorShown());
}

TEST_F(TerminalSession, PastedLongLineStaysWithinTheLimit) {
  Pane pane(80, 25);
  ASSERT_TRUE(pane.WaitFor("Starting Date :  ?"));
  pane.Type(std::string(300, '7'));
  // Counts over the whole screen, because a line this long wraps across several rows of 80.
  const auto sevens = [&] {
    const std::string screen = pane.Screen();
    return std::count(screen.begin(), screen.end(), '7');
  };
  // Groups of typed-ahead characters are placed while they fit; the first
  // group refused comes once the line holds at least 240.
  EXPECT_TRUE(pane.WaitForBell()) << "the full line rings";
  EXPECT_TRUE(pane.Eventually([&] { return sevens() >= 240; }));
  pane.Settle();
  // The upper bound is checked only after the pause, as characters still arriving could raise the
  // count later.
  EXPECT_LE(sevens(), 255);
  // Drops the full line; the next prompt appears only if the date typed after it is taken by
  // itself.
  pane.Keys("Escape");
  pane.Type("1,1,2000");
  pane.Keys("Enter");
  ASSERT_TRUE(pane.WaitFor("Ending Date"));
}

TEST_F(TerminalSession, ResizesWhileTypingRedrawTheScreen) {
  Pane pane(80, 25);
  ASSERT_TRUE(pane.WaitFor("Starting Date :  ?"));
  pane.Type("1,31");
  for (int i = 0; i < 10; ++i) {
    // Runs from 60x20 to 96x29 without waiting in between, so the sizes pass from smaller than the
    // screen to larger than it while redraws may still be under way.
    pane.Tmux("resize-window -x " + std::to_string(60 + 4 * i) + " -y " +
              std::to_string(20 + i));
  }
  pane.Tmux("resize-window -x 80 -y 25");
  EXPECT_TRUE(pane.WaitForRow(3, From(15, "      ***   KALENDRIX   ***")))
      << pane.Screen();
  EXPECT_TRUE(pane.WaitForRow(12, From(15, "Starting Date :  ? 1,31")))
      << pane.Screen();
  // Completes the date begun before the resizing, so the right total shows that the entry itself
  // survived and not just its picture.
  pane.Type(",2000");
  pane.Keys("Enter");
  pane.Type("3,1,2000");
  pane.Keys("Enter");
  ASSERT_TRUE(pane.WaitFor("Total Time = 30 Days"));
  pane.Keys("E");
  ASSERT_EQ(pane.WaitForEnd(), 0);
  EXPECT_TRUE(pane.SettingsGivenBack());
}

// `at_reply` picks the moment of the signal: at the (N)ext or (E)xit prompt, where the cursor is
// hidden, or in the middle of typing a date.
struct SignalCase {
  int signal;
  bool at_reply;
};

class TerminalSignals : public TerminalSession,
                        public ::testing::WithParamInterface<SignalCase> {};

TEST_P(TerminalSignals, TerminalGivenBackAndProcessEndsByTheSignal) {
  const SignalCase c = GetParam();
  Pane pane(80, 25);
  ASSERT_TRUE(pane.WaitFor("Starting Date :  ?"));
  pane.Type("1,31,20");
  if (c.at_reply) {
    pane.Type("00");
    pane.Keys("Enter");
    pane.Type("3,1,2000");
    pane.Keys("Enter");
    ASSERT_TRUE(pane.WaitFor("(N)ext"));
  }
  // Lets the typed characters reach the program first, so that the signal finds it waiting for
  // input.
  pane.Settle();
  const int pid = pane.ProgramPid();
  // ProgramPid returns 0 when it finds nothing, and kill with 0 would signal the test's own
  // process group.
  ASSERT_GT(pid, 0);
  ASSERT_EQ(kill(pid, c.signal), 0);
  const std::optional<int> status = pane.WaitForEnd();
  ASSERT_TRUE(status);
  // A shell reports a child killed by a signal as 128 plus its number: SIGTERM, 15, gives 143 and
  // SIGHUP, 1, gives 129.
  EXPECT_EQ(*status, 128 + c.signal);
  EXPECT_TRUE(pane.SettingsGivenBack());
  EXPECT_TRUE(pane.CursorShown());
}

INSTANTIATE_TEST_SUITE_P(
    WhileTypingAndAtTheReply, TerminalSignals,
    ::testing::Values(SignalCase{SIGTERM, false}, SignalCase{SIGTERM, true},
                      SignalCase{SIGHUP, false}, SignalCase{SIGHUP, true},
                      SignalCase{SIGINT, false}, SignalCase{SIGINT, true},
                      SignalCase{SIGQUIT, false}, SignalCase{SIGQUIT, true}),
    [](const auto& info) {
      // Gives names such as TERMAtReply and HUPWhileTyping; gtest needs them unique and without
      // blanks or punctuation.
      return std::string(sigabbrev_np(info.param.signal)) +
             (info.param.at_reply ? "AtReply" : "WhileTyping");
    });

TEST_F(TerminalSession, ClosedOutputPipeGivesTheTerminalBack) {
  // Only the output goes into the pipe; the keyboard is still the pane. The status noted is that
  // of `true`, the last command of the pipeline, so the test asks only whether there is one.
  Pane pane(80, 25, std::string(KALENDRIX_BINARY) + " | true");
  // The reader may still be alive when the title block goes out; the next
  // output, the typed date written to the pipe, then finds it closed.
  std::optional<int> status = pane.WaitForEnd(1s);
  // Typed only if the program is still running; otherwise the keys would go to a pane where just
  // the sleep is left.
  if (!status) {
    pane.Type("1,1,2000");
    pane.Keys("Enter");
    status = pane.WaitForEnd();
  }
  ASSERT_TRUE(status) << pane.Screen();
  EXPECT_TRUE(pane.SettingsGivenBack());
  EXPECT_TRUE(pane.CursorShown());
}

}  // namespace
