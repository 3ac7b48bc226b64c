// The built calculator's ends on a pseudo-terminal that the test holds: a
// terminal that has stopped reading, signals in the first moments of the
// run, and terminal calls that fail. Whichever way the run ends, the
// terminal's modes are those it was found with.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "platform/platform.hpp"
#include "tests/support/shell_helpers.hpp"
#include "tests/support/terminal_harness.hpp"

namespace {

namespace harness = kalendrix::harness;
using harness::Contains;
using harness::Pty;
using harness::SameModes;
using harness::ShellNotes;
using kalendrix::shell::Quote;
using kalendrix::shell::ReadFile;

using namespace std::chrono_literals;

// The system call the process `pid` is blocked in; -1 when it runs or is
// not in one.
long BlockedInSyscall(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/syscall");
  long number = -1;
  if (!(in >> number)) return -1;
  return number;
}

std::string SignalName(int signal) { return sigabbrev_np(signal); }

// --- A terminal that has stopped reading.

class FrozenTerminal : public ::testing::TestWithParam<int> {};

// The terminal shows the first screen, then reads no more; resizes make the
// program draw the screen again and again until the terminal's buffer is
// full and its write waits. The signal still ends it at once, by that
// signal, with the terminal's modes given back.
TEST_P(FrozenTerminal, TheSignalEndsTheRunAndGivesTheModesBack) {
  const int signal = GetParam();
  Pty pty(80, 25);
  ASSERT_TRUE(pty.opened());
  const termios before = pty.initial_modes();
  ASSERT_TRUE(pty.Start(KALENDRIX_BINARY));
  ASSERT_TRUE(pty.WaitFor("Starting Date :  ?"));
  // Each resize makes one redraw at most, and a loaded machine lets the
  // program run seldom: the buffer may take many, so the deadline is long.
  constexpr harness::Milliseconds kFillDeadline{60000};
  int width = 80;
  ASSERT_TRUE(harness::Eventually(
      [&] {
        width = width == 80 ? 81 : 80;
        pty.Resize(width, 25);
        return harness::Eventually(
            [&] { return BlockedInSyscall(pty.pid()) == SYS_write; }, 20ms);
      },
      kFillDeadline))
      << "the program's writes never filled the terminal";

  ASSERT_EQ(kill(pty.pid(), signal), 0);
  const std::optional<int> status = pty.WaitForExit();
  ASSERT_TRUE(status) << "still waiting for the terminal";
  EXPECT_TRUE(WIFSIGNALED(*status));
  EXPECT_EQ(WTERMSIG(*status), signal);
  EXPECT_TRUE(SameModes(pty.Modes(), before));
}

INSTANTIATE_TEST_SUITE_P(EndingSignals, FrozenTerminal,
                         ::testing::Values(SIGTERM, SIGINT, SIGHUP),
                         [](const auto& info) {
                           return SignalName(info.param);
                         });

// The program's report on standard error, where that is a terminal that
// takes no more output, is given up on: a dumb terminal is refused, and
// nothing but the report is written before that end.
TEST(FrozenTerminalEnd, TheReportOnStandardErrorDoesNotWait) {
  Pty pty(80, 25);
  ASSERT_TRUE(pty.opened());
  // The terminal is held by XOFF (Ctrl-S, the test's terminal still has
  // flow control on): from the moment it has taken it, a write to it waits.
  const int probe =
      open(ttyname(pty.slave()), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(probe, 0);
  ASSERT_TRUE(pty.Type("\x13"));
  ASSERT_TRUE(harness::Eventually(
      [&] { return write(probe, "x", 1) < 0 && errno == EAGAIN; }));
  close(probe);
  ASSERT_TRUE(pty.Start(KALENDRIX_BINARY, {"TERM=dumb"}));
  const std::optional<int> status = pty.WaitForExit();
  ASSERT_TRUE(status) << "still waiting for the terminal";
  ASSERT_TRUE(WIFEXITED(*status)) << *status;
  EXPECT_EQ(WEXITSTATUS(*status), 1);
}

// --- Signals in the first moments of the run.

// A signal that comes while the program is taking the terminal, at any
// moment from its start on, ends it with the terminal as it was found: the
// run is never left with the terminal changed and no handler to undo it.
// The moments are spread over the first milliseconds, where the terminal is
// changed; whichever moment a signal lands at, the modes must be back.
TEST(SignalsAtTheStart, NeverLeaveTheTerminalChanged) {
  constexpr int kRuns = 240;
  const int signals[] = {SIGTERM, SIGINT, SIGHUP};
  int changed = 0;
  for (int run = 0; run < kRuns; ++run) {
    const int signal = signals[run % 3];
    Pty pty(80, 25);
    ASSERT_TRUE(pty.opened());
    const termios before = pty.initial_modes();
    ASSERT_TRUE(pty.Start(KALENDRIX_BINARY));
    // 0 to 6 ms after the start, in steps of 25 microseconds.
    std::this_thread::sleep_for(std::chrono::microseconds(25 * run));
    ASSERT_EQ(kill(pty.pid(), signal), 0);
    const std::optional<int> status = pty.WaitForExit();
    ASSERT_TRUE(status) << "run " << run;
    EXPECT_TRUE(WIFSIGNALED(*status)) << "run " << run;
    if (!SameModes(pty.Modes(), before)) {
      ++changed;
      ADD_FAILURE() << "run " << run << " (" << SignalName(signal)
                    << ") left the terminal changed";
    }
  }
  EXPECT_EQ(changed, 0);
}

// --- Terminal calls that fail.

struct FaultCase {
  const char* name;
  // The shell command run on the terminal; ERR and OUT stand for files of
  // the test, TRACE for strace with the failure's options, KALENDRIX for the
  // program.
  const char* command;
  // What makes the fault happen once the dialogue shows; none where it
  // comes by itself.
  bool hang_up = false;
  int status = kalendrix::kStreamFaultStatus;
  const char* error = "";
  // The dialogue shows before the fault.
  bool dialogue = true;
};

class TerminalFaults : public ::testing::TestWithParam<FaultCase> {
 protected:
  // `command` with TRACE as strace options that make the first change of
  // the terminal's modes (the TCSETS ioctl) fail with EIO: which ioctl that
  // is, is counted in a run of the same command traced first.
  std::string WithFailingModes(const std::string& command) {
    Pty pty(80, 25);
    EXPECT_TRUE(pty.StartCommand(
        Fill(command, "strace -qq -e trace=ioctl -o " + notes_.Path("ioctls")),
        {kalendrix::shell::kTracedEnvironment}));
    if (!Contains(command, "<")) {
      // The keyboard is the terminal: a whole computation, then E.
      EXPECT_TRUE(pty.WaitFor("Starting Date :  ?"));
      pty.Type("1,1,2000\r3,1,2000\r");
      EXPECT_TRUE(pty.WaitFor("(N)ext"));
      pty.Type("E");
    }
    EXPECT_TRUE(pty.WaitForExit());
    const int call = kalendrix::shell::StraceCallNumber(
        ReadFile(notes_.dir() / "ioctls"), "ioctl", "TCSETS");
    EXPECT_GT(call, 0) << "no TCSETS among the ioctls";
    return Fill(command,
                "strace -qq -o /dev/null -e inject=ioctl:error=EIO:when=" +
                    std::to_string(call));
  }

  std::string Fill(std::string text, const std::string& trace = "") {
    const std::pair<std::string, std::string> names[] = {
        {"TRACE", trace},
        {"KALENDRIX", KALENDRIX_BINARY},
        {"ERR", notes_.Path("err")},
        {"OUT", notes_.Path("out")}};
    for (const auto& [name, value] : names) {
      for (std::size_t at = text.find(name); at != std::string::npos;
           at = text.find(name, at + value.size())) {
        text.replace(at, name.size(), value);
      }
    }
    return text;
  }

  // A directory of this process's own, as suites may run at once.
  ShellNotes notes_{"kalendrix-faults-" + std::to_string(getpid())};
};

TEST_P(TerminalFaults, EndWithTheirStatusAndReport) {
  const FaultCase c = GetParam();
  Pty pty(80, 25);
  ASSERT_TRUE(pty.opened());
  const termios before = pty.initial_modes();
  const std::string command = Contains(c.command, "TRACE")
                                  ? WithFailingModes(c.command)
                                  : Fill(c.command);
  ASSERT_TRUE(pty.StartCommand(
      command, {"LANG=C.UTF-8", kalendrix::shell::kTracedEnvironment}));
  // What shows on the terminal, or is written to the redirected output.
  const auto shown = [&](std::string_view text) {
    return pty.ReadUntil([&](const std::string& arrived) {
      return Contains(arrived, text) ||
             Contains(ReadFile(notes_.dir() / "out"), text);
    });
  };
  if (c.dialogue) {
    ASSERT_TRUE(shown("Starting Date :  ?"));
    // Mid-line.
    ASSERT_TRUE(pty.Type("1,3"));
    ASSERT_TRUE(shown("1,3"));
  }
  if (c.hang_up) pty.CloseMaster();
  const std::optional<int> status = pty.WaitForExit();
  ASSERT_TRUE(status);
  ASSERT_TRUE(WIFEXITED(*status)) << *status;
  EXPECT_EQ(WEXITSTATUS(*status), c.status);
  EXPECT_EQ(ReadFile(notes_.dir() / "err"), c.error);
  if (!c.hang_up) {
    EXPECT_TRUE(SameModes(pty.Modes(), before));
    // The program has ended: its output is all there.
    pty.ReadToEnd();
    if (!c.dialogue) {
      EXPECT_FALSE(Contains(pty.Take(), "Starting Date")) << "never began";
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    OnATerminal, TerminalFaults,
    ::testing::Values(
        // The terminal closed mid-line by a user who ignores hangups: the
        // lost terminal is no success, and is reported.
        FaultCase{.name = "HangupWithOutputRedirected",
                  .command = "trap '' HUP; exec KALENDRIX > OUT 2> ERR",
                  .hang_up = true,
                  .error = "kalendrix: lost the terminal: it hung up\n"},
        FaultCase{.name = "HangupOnTheDialogue",
                  .command = "trap '' HUP; exec KALENDRIX 2> ERR",
                  .hang_up = true,
                  .error = "kalendrix: lost the terminal: it hung up\n"},
        // The change to raw mode fails, or with standard input redirected
        // the one that stops the echo on the display: the run does not
        // begin.
        FaultCase{.name = "RawModeFails",
                  .command = "exec TRACE KALENDRIX 2> ERR",
                  .error = "kalendrix: cannot set the terminal's modes: "
                           "Input/output error\n",
                  .dialogue = false},
        FaultCase{.name = "QuietDisplayFails",
                  .command = "exec TRACE KALENDRIX < /dev/null 2> ERR",
                  .error = "kalendrix: cannot set the terminal's modes: "
                           "Input/output error\n",
                  .dialogue = false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
