#include "platform/terminal/terminal_platform.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/terminal_harness.hpp"

namespace kalendrix {
namespace {

using harness::Contains;
using harness::ReadAvailable;
using harness::SameModes;
using std::chrono::milliseconds;
using Clock = std::chrono::steady_clock;

char kTerm[] = "TERM=xterm-256color";
char kHome[] = "HOME=/nonexistent";
char* kEnvironment[] = {kTerm, kHome, nullptr};

// The platform on the slave end of an 80x25 pty; the test is the terminal.
class TerminalPlatformTest : public testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(pty_.opened()); }
  int slave() const { return pty_.slave(); }
  termios Modes() const { return pty_.Modes(); }
  // Everything the platform has sent to the terminal so far.
  std::string Sent() { return pty_.TakeWritten(); }
  void Type(std::string_view keys) { ASSERT_TRUE(pty_.Type(keys)); }
  // What a whole short run sends in the environment `entries`: one blank
  // cell drawn with the cursor on it in `shape`, then the terminal given
  // back.
  std::string SentByARun(std::vector<std::string> entries,
                         std::uint16_t shape) {
    std::vector<char*> environment = Environment(entries);
    TerminalPlatform platform(slave(), slave(), environment.data());
    DrawACell(platform, shape);
    platform.Restore();
    return Sent();
  }
  // `entries` as a process's environment, which they must outlive.
  static std::vector<char*> Environment(std::vector<std::string>& entries) {
    std::vector<char*> environment;
    for (std::string& entry : entries) environment.push_back(entry.data());
    environment.push_back(nullptr);
    return environment;
  }
  static void DrawACell(TerminalPlatform& platform, std::uint16_t shape) {
    platform.SetCursorPosition(0, 0);
    platform.SetCursorShape(shape);
    platform.PutCell(0, 0, Cell{' ', 0x1F});
    platform.Update();
  }

  // What a run ended by SIGTERM sends in the environment `entries`, from
  // the start to the signal's give-back: a cell drawn with the cursor on
  // it, as SentByARun.
  std::string SentByASignal(std::vector<std::string> entries) {
    int ready[2];
    if (pipe(ready) != 0) return "no pipe";
    const pid_t child = fork();
    if (child == 0) {
      std::vector<char*> environment = Environment(entries);
      TerminalPlatform platform(slave(), slave(), environment.data());
      DrawACell(platform, kCursorUnderline);
      [[maybe_unused]] const ssize_t n = write(ready[1], "r", 1);
      for (;;) pause();
    }
    char byte;
    const bool started = child > 0 && read(ready[0], &byte, 1) == 1;
    if (child > 0) {
      kill(child, SIGTERM);
      waitpid(child, nullptr, 0);
    }
    close(ready[0]);
    close(ready[1]);
    return started ? Sent() : "the run did not start";
  }

  harness::Pty pty_{80, 25};
  const termios& before_ = pty_.initial_modes();
};

TEST_F(TerminalPlatformTest, RawModeIsSetAndGivenBack) {
  {
    TerminalPlatform platform(slave(), slave(), kEnvironment);
    EXPECT_EQ(platform.Width(), 80);
    EXPECT_EQ(platform.Height(), 25);
    EXPECT_TRUE(platform.StdinIsConsole());
    EXPECT_TRUE(platform.StdoutIsConsole());
    const termios raw = Modes();
    EXPECT_EQ(raw.c_lflag & (ICANON | ECHO | ISIG | IEXTEN), 0u);
    EXPECT_EQ(raw.c_iflag & (IXON | ICRNL), 0u);
    // Break checking stands for the terminal's signals as found at start.
    EXPECT_TRUE(platform.BreakChecking());
    platform.SetBreakChecking(false);
    EXPECT_FALSE(platform.BreakChecking());
    // Extended keys, and the question for the cursor's style.
    EXPECT_EQ(Sent(), "\x1b[>4;1m\x1bP$q q\x1b\\");

    platform.Restore();
    EXPECT_TRUE(SameModes(Modes(), before_));
    EXPECT_EQ(Sent(), "\x1b[>4m\x1b[0m");
    platform.Restore();
  }
  // Nor does the destructor give anything back twice.
  EXPECT_EQ(Sent(), "");
  EXPECT_TRUE(SameModes(Modes(), before_));
}

TEST_F(TerminalPlatformTest, LeavingASmallTerminalTakesNoModesAndGivesBack) {
  pty_.Resize(60, 20);
  std::string shown;
  std::thread leave([&] {
    pty_.WaitFor("Enlarge");
    shown = pty_.Take();
    pty_.Type("q");
  });
  TerminalPlatform platform(slave(), slave(), kEnvironment, {73, 24});
  leave.join();
  EXPECT_TRUE(platform.left());
  // The waiting line and its end; no request for extended keys.
  EXPECT_EQ(shown + Sent(),
            "\x1b[H\x1b[2JKalendrix needs 73x24, this is 60x20. Enlarge, or "
            "q.\r\n");
  platform.Restore();
  EXPECT_EQ(Sent(), "");
  EXPECT_TRUE(SameModes(Modes(), before_));
}

TEST_F(TerminalPlatformTest, AGrownTerminalGivesDisplayMemoryItsSizeThen) {
  pty_.Resize(60, 20);
  std::thread grow([this] {
    pty_.WaitFor("Enlarge");
    pty_.Resize(90, 30);
  });
  TerminalPlatform platform(slave(), slave(), kEnvironment, {73, 24});
  grow.join();
  EXPECT_FALSE(platform.left());
  EXPECT_EQ(platform.Width(), 90);
  EXPECT_EQ(platform.Height(), 30);
  EXPECT_TRUE(Contains(Sent(), "\x1b[>4;1m"));
}

TEST_F(TerminalPlatformTest, DrawsChangesAndTheCursor) {
  TerminalPlatform platform(slave(), slave(), kEnvironment);
  Sent();
  // Nothing written, nothing drawn.
  platform.Update();
  EXPECT_EQ(Sent(), "");

  platform.SetCursorShape(kCursorHidden);
  for (int column = 0; column < 80; ++column) {
    platform.PutCell(11, column, Cell{' ', 0x1F});
  }
  platform.PutCell(11, 0, Cell{'?', 0x1F});
  platform.Bell();
  platform.Update();
  EXPECT_EQ(Sent(), "\a\x1b[?25l\x1b[12H\x1b[0;97;44m?\x1b[K");

  platform.SetCursorPosition(11, 2);
  platform.SetCursorShape(kCursorUnderline);
  platform.Update();
  // The cursor takes the colour of its cell's text, bright white.
  EXPECT_EQ(Sent(), " \x1b]12;rgb:ff/ff/ff\x1b\\\x1b[3 q\x1b[?25h")
      << "a blank written through";
  platform.Update();
  EXPECT_EQ(Sent(), "");

  // Typing a character: the glyph, and the terminal's cursor moves itself.
  platform.PutCell(11, 2, Cell{'1', 0x1F});
  platform.SetCursorPosition(11, 3);
  platform.Update();
  EXPECT_EQ(Sent(), "1");

  platform.SetCursorShape(kCursorBlock);
  platform.Update();
  EXPECT_EQ(Sent(), "\x1b[1 q");

  platform.Restore();
  EXPECT_EQ(Sent(), "\x1b]112\x1b\\\x1b[0 q\x1b[>4m\x1b[0m");
}

// What a run sends as it ends: nothing of the keyboard's modes after the
// last colour reset (Eterm reads CSI > 4 m as underline), and the cursor's
// colour set only where it can be given back.
void ExpectSoundEnd(const std::string& sent) {
  const std::size_t reset = sent.rfind("\x1b[0m");
  ASSERT_NE(reset, std::string::npos) << sent;
  EXPECT_FALSE(Contains(sent.substr(reset), "\x1b[>")) << sent;
  const std::size_t colour = sent.rfind("\x1b]12;");
  if (colour != std::string::npos) {
    EXPECT_TRUE(Contains(sent.substr(colour), "\x1b]112\x1b\\")) << sent;
  }
}

// What each terminal is asked for: extended keys (modifyOtherKeys) and the
// cursor in its cell's text colour, each undone as the terminal is given
// back, by the dialogue's end and by a signal.
TEST_F(TerminalPlatformTest, EachTerminalGetsOnlyTheRequestsItUnderstands) {
  struct Case {
    std::vector<std::string> environment;
    bool extended_keys;
    bool cursor_colour;
    // The application forms of the cursor keys and keypad (st).
    bool keypad_transmit = false;
  };
  const Case cases[] = {
      {{"TERM=st-256color"}, true, false, true},
      {{"TERM=mlterm"}, true, false},
      {{"TERM=xterm", "MLTERM=3.9.3"}, true, false},
      {{"TERM=xterm-256color"}, true, true},
      {{"TERM=rxvt-unicode-256color"}, true, false},
      {{"TERM=xterm-256color", "VTE_VERSION=7006"}, true, true},
      {{"TERM=alacritty"}, true, true},
      {{"TERM=tmux-256color", "TMUX=/tmp/tmux-0/default,1,0"}, true, true},
      {{"TERM=xterm-kitty", "KITTY_WINDOW_ID=1"}, false, true},
      {{"TERM=xterm-256color", "KITTY_WINDOW_ID=1"}, false, true},
      {{"TERM=screen-256color", "TMUX=/tmp/tmux-0/default,1,0",
        "KITTY_WINDOW_ID=1"},
       true,
       true},
      {{"TERM=linux"}, false, false},
      {{"TERM=Eterm"}, false, false},
      {{"TERM=Eterm-color", "COLORTERM=Eterm"}, false, false},
      {{"TERM=eterm-color", "INSIDE_EMACS=28.2,term:0.96"}, false, false},
      {{"TERM=screen", "STY=1.name", "TMUX=/tmp/tmux-0/default,1,0"},
       true,
       true},
      {{}, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.environment));
    const std::string sent = SentByARun(c.environment, kCursorUnderline);
    EXPECT_EQ(Contains(sent, "\x1b[>4;1m"), c.extended_keys) << sent;
    EXPECT_EQ(Contains(sent, "\x1b[>4m"), c.extended_keys) << sent;
    EXPECT_EQ(Contains(sent, "\x1b]12;rgb:ff/ff/ff\x1b\\"), c.cursor_colour)
        << sent;
    EXPECT_EQ(Contains(sent, "\x1b]112\x1b\\"), c.cursor_colour) << sent;
    EXPECT_EQ(Contains(sent, "\x1b[>4;1m\x1b[?1h\x1b="), c.keypad_transmit)
        << sent;
    EXPECT_EQ(Contains(sent, "\x1b[>4m\x1b[?1l\x1b>"), c.keypad_transmit)
        << sent;
    // mlterm drops the printed text that follows an OSC.
    EXPECT_FALSE(sent.ends_with("\x1b\\")) << "an OSC last: " << sent;
    ExpectSoundEnd(sent);
    EXPECT_TRUE(SameModes(Modes(), before_));

    const std::string by_signal = SentByASignal(c.environment);
    EXPECT_EQ(Contains(by_signal, "\x1b[>4m"), c.extended_keys) << by_signal;
    EXPECT_EQ(Contains(by_signal, "\x1b]112\x1b\\"), c.cursor_colour)
        << by_signal;
    ExpectSoundEnd(by_signal);
    EXPECT_TRUE(SameModes(Modes(), before_));
  }
}

// xterm and rxvt take DECSCUSR 0 as a blinking block: their own steady one
// is given back by name. tmux keeps the outer terminal's cursor itself.
TEST_F(TerminalPlatformTest, OwnCursorShapeGivenBackPerTerminal) {
  struct Case {
    std::vector<std::string> environment;
    const char* given_back;
  };
  const Case cases[] = {
      {{"TERM=xterm-256color"}, "\x1b[0 q"},
      {{"TERM=xterm", "XTERM_VERSION=XTerm(379)"}, "\x1b[2 q"},
      {{"TERM=rxvt-unicode-256color"}, "\x1b[2 q"},
      {{"TERM=st-256color"}, "\x1b[2 q"},
      // qterminal, which answers no question but names its colours.
      {{"TERM=xterm-256color", "COLORFGBG=15;0"}, "\x1b[2 q"},
      {{"TERM=mlterm", "MLTERM=3.9.0"}, "\x1b[2 q"},
      {{"TERM=screen", "STY=1.name", "XTERM_VERSION=XTerm(379)"}, "\x1b[2 q"},
      {{"TERM=screen", "TMUX=/tmp/tmux-0/default,1,0",
        "XTERM_VERSION=XTerm(379)"},
       "\x1b[0 q"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.environment));
    const std::string sent = SentByARun(c.environment, kCursorBlock);
    EXPECT_TRUE(Contains(sent, "\x1b[1 q")) << sent;
    EXPECT_TRUE(Contains(sent.substr(sent.rfind("\x1b[1 q") + 1), c.given_back))
        << sent;
  }
}

// Where the terminal tells its cursor style, its cursor is given back so;
// the answer comes among the keys and is none. Where it cannot tell, or
// does not answer, the rules of each terminal hold.
TEST_F(TerminalPlatformTest, TheCursorStyleTheTerminalTellsIsGivenBack) {
  struct Case {
    std::string_view answer;
    const char* given_back;
  };
  const Case cases[] = {
      {"\x1bP1$r2 q\x1b\\", "\x1b[2 q"},
      // Older xterms mark a valid answer 0.
      {"\x1bP0$r4 q\x1b\\", "\x1b[4 q"},
      {"\x1bP0$r\x1b\\", "\x1b[0 q"},
      {"", "\x1b[0 q"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::string(c.answer)));
    TerminalPlatform platform(slave(), slave(), kEnvironment);
    EXPECT_TRUE(Contains(Sent(), "\x1bP$q q\x1b\\"));
    platform.SetCursorShape(kCursorBlock);
    platform.PutCell(0, 0, Cell{' ', 0x1F});
    platform.Update();
    Type(std::string(c.answer) + "x");
    ASSERT_TRUE(harness::Eventually([&] { return platform.KeyWaiting(); }));
    EXPECT_EQ(platform.ReadKey().character, 'x');
    EXPECT_FALSE(platform.KeyWaiting());
    platform.Restore();
    const std::string sent = Sent();
    EXPECT_TRUE(sent.ends_with(std::string(c.given_back) + "\x1b[>4m\x1b[0m"))
        << sent;
  }
}

TEST_F(TerminalPlatformTest, TrueColourWhenTheTerminalSaysSo) {
  char colour_term[] = "COLORTERM=truecolor";
  char* environment[] = {kTerm, colour_term, nullptr};
  TerminalPlatform platform(slave(), slave(), environment);
  Sent();
  platform.PutCell(0, 0, Cell{'A', 0x1F});
  platform.Update();
  EXPECT_TRUE(Contains(Sent(), "38;2;255;255;255;48;2;0;0;170m"));
}

TEST_F(TerminalPlatformTest, AResizeRedrawsDisplayMemoryCutToTheNewSize) {
  TerminalPlatform platform(slave(), slave(), kEnvironment);
  platform.SetCursorShape(kCursorHidden);
  platform.PutCell(2, 14, Cell{'K', 0x1F});
  platform.PutCell(2, 60, Cell{'Z', 0x1F});
  platform.Update();
  Sent();

  pty_.Resize(40, 20);
  kill(getpid(), SIGWINCH);
  // The redraw comes at the next wait, which the resize wakes: the key is
  // typed only once the redraw has begun to arrive.
  bool redrawn_before_the_key = false;
  std::thread typist([&] {
    redrawn_before_the_key = pty_.WaitFor("\x1b[2J");
    Type("a");
  });
  EXPECT_EQ(platform.ReadKey(), (Keystroke{'a', 0x1E}));
  typist.join();
  EXPECT_TRUE(redrawn_before_the_key) << "the resize woke the wait";
  const std::string redraw = Sent();
  EXPECT_TRUE(Contains(redraw, "\x1b[2J")) << redraw;
  EXPECT_TRUE(Contains(redraw, "K")) << redraw;
  EXPECT_FALSE(Contains(redraw, "Z")) << "column 61 is off the terminal";
  EXPECT_EQ(platform.Width(), 80);
  EXPECT_EQ(platform.Height(), 25);
}

TEST_F(TerminalPlatformTest, KeysAreDecodedAndKeptInOrder) {
  TerminalPlatform platform(slave(), slave(), kEnvironment);
  Type("\x1b[A");
  EXPECT_EQ(platform.ReadKey(), (Keystroke{0, 72}));

  // A paste: many keys, each waiting after the one before.
  Type("1,31\r");
  ASSERT_TRUE(harness::Eventually([&] { return pty_.KeysWaiting() == 5; }));
  std::string typed;
  while (platform.KeyWaiting())
    typed.push_back(char(platform.ReadKey().character));
  EXPECT_EQ(typed, "1,31\r");

  // Keys typed ahead and then thrown away.
  Type("xyz");
  ASSERT_TRUE(harness::Eventually([&] { return pty_.KeysWaiting() == 3; }));
  platform.DiscardTypeAhead();
  EXPECT_FALSE(platform.KeyWaiting());
}

// Backspace is the terminal's own erase character, whatever it is set to;
// DEL is then a character of its own, as Ctrl-Backspace gives it on the PC.
TEST_F(TerminalPlatformTest, TheTerminalsEraseCharacterIsBackspace) {
  termios modes = Modes();
  modes.c_cc[VERASE] = 0x08;
  ASSERT_EQ(tcsetattr(slave(), TCSANOW, &modes), 0);
  TerminalPlatform platform(slave(), slave(), kEnvironment);
  Type("\x08\x7f");
  EXPECT_EQ(platform.ReadKey(), (Keystroke{0x08, 0x0E}));
  EXPECT_EQ(platform.ReadKey(), (Keystroke{0x7F, 0x0E}));
}

TEST_F(TerminalPlatformTest, ALoneEscIsTheEscKeyAfterAShortWait) {
  TerminalPlatform platform(slave(), slave(), kEnvironment);
  Type("\x1b");
  const Clock::time_point start = Clock::now();
  EXPECT_EQ(platform.ReadKey(), (Keystroke{27, 1}));
  const auto waited = Clock::now() - start;
  EXPECT_GE(waited, milliseconds(25));
  // Not held for ever: a bound that a loaded machine keeps, far above the
  // hold itself.
  EXPECT_LT(waited, milliseconds(5000));
}

TEST_F(TerminalPlatformTest, AGoneTerminalEndsTheRun) {
  TerminalPlatform platform(slave(), slave(), kEnvironment);
  pty_.CloseMaster();
  EXPECT_THROW(platform.ReadKey(), ProcessEnd);
  EXPECT_EQ(platform.StreamFault(), "lost the terminal: it hung up");
}

TEST_F(TerminalPlatformTest, AHangupSeenByADrawIsToldAsAHangup) {
  // The write to the hung-up terminal fails with EIO before any read sees
  // the end: the loss is the same.
  TerminalPlatform platform(slave(), slave(), kEnvironment);
  pty_.CloseMaster();
  try {
    DrawACell(platform, kCursorUnderline);
  } catch (const ProcessEnd&) {
  }
  EXPECT_EQ(platform.StreamFault(), "lost the terminal: it hung up");
}

TEST_F(TerminalPlatformTest, RedirectedInputIsReadInBlocksAfterAnUpdate) {
  int input[2];
  ASSERT_EQ(pipe(input), 0);
  TerminalPlatform platform(input[0], slave(), kEnvironment);
  EXPECT_FALSE(platform.StdinIsConsole());
  EXPECT_TRUE(platform.StdoutIsConsole());
  EXPECT_FALSE(platform.has_keyboard());
  // The display only stops echoing: Ctrl-C still interrupts.
  const termios quiet = Modes();
  EXPECT_EQ(quiet.c_lflag & ECHO, 0u);
  EXPECT_NE(quiet.c_lflag & ISIG, 0u);
  EXPECT_NE(quiet.c_lflag & ICANON, 0u);

  platform.PutCell(0, 0, Cell{'Q', 0x1F});
  std::string seen_before_input;
  std::thread feeder([&] {
    // What the terminal shows while the program waits for its input: the
    // input is written only once the screen has been drawn.
    pty_.WaitFor("Q");
    seen_before_input = pty_.Take();
    ASSERT_EQ(write(input[1], "xy", 2), 2);
    close(input[1]);
  });
  EXPECT_EQ(platform.input().ReadByte(), std::optional<std::uint8_t>('x'));
  feeder.join();
  EXPECT_TRUE(Contains(seen_before_input, "Q")) << seen_before_input;
  EXPECT_EQ(platform.input().ReadByte(), std::optional<std::uint8_t>('y'));
  EXPECT_EQ(platform.input().ReadByte(), std::nullopt);
  EXPECT_EQ(platform.input().ReadByte(), std::nullopt);
  EXPECT_THROW(platform.ReadKey(), ProcessEnd) << "there is no keyboard";

  platform.Restore();
  EXPECT_TRUE(SameModes(Modes(), before_));
  close(input[0]);
}

TEST_F(TerminalPlatformTest,
       WithoutTerminalsOutputIsBufferedAndAClosedPipeEnds) {
  int output[2];
  ASSERT_EQ(pipe(output), 0);
  const int null_input = open("/dev/null", O_RDONLY);
  TerminalPlatform platform(null_input, output[1], kEnvironment);
  EXPECT_FALSE(platform.has_display());
  EXPECT_EQ(platform.Width(), 80);
  EXPECT_EQ(platform.Height(), 25);
  platform.output().Write("Total Time\r\n");
  EXPECT_EQ(ReadAvailable(output[0]), "") << "held until a flush";
  platform.Update();
  EXPECT_EQ(ReadAvailable(output[0]), "Total Time\r\n");
  EXPECT_EQ(platform.input().ReadByte(), std::nullopt);

  // The reader goes away: the run ends cleanly, without SIGPIPE.
  close(output[0]);
  platform.output().Write("more");
  EXPECT_THROW(platform.Update(), ProcessEnd);
  platform.Restore();
  close(output[1]);
  close(null_input);
}

TEST_F(TerminalPlatformTest, ASignalGivesTheTerminalBackAndEndsTheProcess) {
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    TerminalPlatform platform(slave(), slave(), kEnvironment);
    platform.SetCursorShape(kCursorHidden);
    platform.PutCell(5, 5, Cell{'S', 0x1F});
    platform.SetCursorPosition(6, 0);
    platform.Update();
    [[maybe_unused]] const ssize_t n = write(ready[1], "r", 1);
    for (;;) pause();
  }
  char byte;
  ASSERT_EQ(read(ready[0], &byte, 1), 1);
  EXPECT_EQ(Modes().c_lflag & ICANON, 0u) << "raw while the child runs";
  kill(child, SIGTERM);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(WTERMSIG(status), SIGTERM);
  EXPECT_TRUE(SameModes(Modes(), before_));
  // The cursor is left at the start of the line below the last one drawn
  // on (row 6), wherever the program had it.
  const std::string shown = Sent();
  EXPECT_TRUE(Contains(
      shown, "\x1b]112\x1b\\\x1b[>4m\x1b[0m\x1b[6H\r\n\x1b[0 q\x1b[?25h"))
      << shown;
  close(ready[0]);
  close(ready[1]);
}

TEST_F(TerminalPlatformTest, AStopGivesTheTerminalBackUntilContinued) {
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // A group of its own, whose parent can continue it.
    setpgid(0, 0);
    TerminalPlatform platform(slave(), slave(), kEnvironment);
    platform.SetCursorShape(kCursorHidden);
    platform.PutCell(0, 0, Cell{'S', 0x1F});
    platform.Update();
    [[maybe_unused]] const ssize_t n = write(ready[1], "r", 1);
    // Waits for keys; the return from the stop redraws the screen.
    platform.ReadKey();
    platform.Restore();
    _exit(0);
  }
  char byte;
  ASSERT_EQ(read(ready[0], &byte, 1), 1);
  Sent();
  kill(child, SIGTSTP);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, WUNTRACED), child);
  ASSERT_TRUE(WIFSTOPPED(status));
  EXPECT_TRUE(SameModes(Modes(), before_)) << "given back while stopped";
  EXPECT_TRUE(Contains(Sent(), "\x1b[?25h"));

  kill(child, SIGCONT);
  // Raw again and the screen drawn again, in whatever order they come.
  pty_.ReadUntil([&](const std::string& arrived) {
    return (Modes().c_lflag & ICANON) == 0 && Contains(arrived, "\x1b[>4;1m") &&
           Contains(arrived, "\x1b[2J") && Contains(arrived, "\x1b[?25l") &&
           Contains(arrived, "S");
  });
  const std::string again = pty_.Take();
  EXPECT_EQ(Modes().c_lflag & ICANON, 0u) << "raw again";
  EXPECT_TRUE(Contains(again, "\x1b[>4;1m")) << again;
  EXPECT_TRUE(Contains(again, "\x1b[2J")) << again;
  EXPECT_TRUE(Contains(again, "\x1b[?25l")) << "hidden again: " << again;
  EXPECT_TRUE(Contains(again, "S")) << again;
  Type("q");
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_TRUE(SameModes(Modes(), before_));
  close(ready[0]);
  close(ready[1]);
}

}  // namespace
}  // namespace kalendrix
