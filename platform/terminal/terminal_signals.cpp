#include "platform/terminal/terminal_signals.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <string_view>

#include "platform/terminal/decimal_digits.hpp"
#include "platform/terminal/fd_io.hpp"
#include "platform/terminal/screen_renderer.hpp"
#include "platform/terminal/tty_modes.hpp"

namespace kalendrix {
namespace {

// The signals whose default action ends the process, and that can be
// caught: the terminal is given back first, then the process ends by the
// signal. SIGPIPE is among them where whoever started the program left it
// at its default; during a run BrokenPipeIgnored ignores it. The real-time
// signals (SIGRTMIN to SIGRTMAX) end the process too; their numbers are
// known only at run time.
constexpr int kEndingSignals[] = {
    SIGTERM,   SIGHUP,  SIGINT,  SIGQUIT, SIGSEGV, SIGBUS,    SIGFPE,
    SIGILL,    SIGABRT, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF,
    SIGXCPU,   SIGXFSZ, SIGSYS,  SIGTRAP, SIGPIPE,
#ifdef SIGPOLL
    SIGPOLL,
#endif
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
#ifdef SIGPWR
    SIGPWR,
#endif
#ifdef SIGEMT
    SIGEMT,
#endif
#ifdef SIGLOST
    SIGLOST,
#endif
};

bool IsEndingSignal(int signal_number) {
  for (const int ending : kEndingSignals) {
    if (ending == signal_number) return true;
  }
  return signal_number >= SIGRTMIN && signal_number <= SIGRTMAX;
}

bool IsHandledSignal(int signal_number) {
  return IsEndingSignal(signal_number) || signal_number == SIGWINCH ||
         signal_number == SIGTSTP || signal_number == SIGCONT;
}

// Signal numbers run from 1 to below this.
constexpr int kSignalLimit = NSIG;

struct SignalShared {
  SignalTerminal terminal;
  int wake_read = -1;
  int wake_write = -1;
  // The display's file flags when the handlers were installed.
  int display_flags = -1;
  // The lowest row of the screen the program has drawn on; -1 for none.
  std::atomic<int> last_row_drawn{-1};
  // The terminal's own cursor style as it told it; -1 while not told.
  std::atomic<int> own_cursor_style{-1};
  volatile std::sig_atomic_t resized = 0;
  volatile std::sig_atomic_t continued = 0;
  // By signal number.
  struct sigaction previous[kSignalLimit] = {};
  bool installed[kSignalLimit] = {};
};

SignalShared g_shared;
std::atomic<bool> g_active{false};

// --- Async-signal-safe pieces.

void AppendSafe(char* buffer, std::size_t& size, std::size_t capacity,
                std::string_view text) {
  for (const char c : text) {
    if (size < capacity) buffer[size++] = c;
  }
}

void AppendSafeNumber(char* buffer, std::size_t& size, std::size_t capacity,
                      int n) {
  AppendSafe(buffer, size, capacity, DecimalDigits(n).view());
}

// The cursor in the terminal's own colour, the keyboard's modes off (before
// the colours' reset), colours reset, the cursor at the start of the line
// below the last one the program wrote (so that whatever the shell writes
// next starts on a line of its own), shown in the terminal's own shape. The
// cursor colour's OSC goes first: some terminals drop the printed text that
// follows an OSC up to the next escape sequence. A terminal that has stopped
// reading gets what it takes within kEndWriteLimitMs; the descriptor's flags
// are then those it had when the handlers were installed, also where the signal
// came in the middle of another bounded write.
void WriteGiveBackBytes() {
  const SignalTerminal& terminal = g_shared.terminal;
  if (terminal.display_fd < 0) return;
  char buffer[128];
  std::size_t size = 0;
  if (terminal.cursor_colour) {
    AppendSafe(buffer, size, sizeof buffer, kCursorColourReset);
  }
  // The keyboard's modes before the colours' reset: a terminal that reads
  // their private-parameter SGR as SGR has it undone.
  if (terminal.extended_keys) {
    AppendSafe(buffer, size, sizeof buffer,
               terminal.keypad_transmit ? kExtendedKeysAndKeypadOff
                                        : kExtendedKeysOff);
  }
  AppendSafe(buffer, size, sizeof buffer, "\x1b[0m");
  const int last_row = g_shared.last_row_drawn.load();
  if (last_row >= 0) {
    // CR LF from the start of that line: at the bottom the screen scrolls.
    AppendSafe(buffer, size, sizeof buffer, "\x1b[");
    AppendSafeNumber(buffer, size, sizeof buffer, last_row + 1);
    AppendSafe(buffer, size, sizeof buffer, "H\r\n");
  }
  const int own_style = g_shared.own_cursor_style.load();
  if (terminal.linux_shapes) {
    AppendSafe(buffer, size, sizeof buffer, "\x1b[?0c");
  } else if (own_style >= 0) {
    AppendSafe(buffer, size, sizeof buffer, "\x1b[");
    AppendSafeNumber(buffer, size, sizeof buffer, own_style);
    AppendSafe(buffer, size, sizeof buffer, " q");
  } else {
    AppendSafe(buffer, size, sizeof buffer,
               terminal.steady_block_cursor ? "\x1b[2 q" : "\x1b[0 q");
  }
  AppendSafe(buffer, size, sizeof buffer, "\x1b[?25h");
  WriteAllWithin(terminal.display_fd, buffer, static_cast<int>(size),
                 kEndWriteLimitMs);
  if (g_shared.display_flags >= 0) {
    fcntl(terminal.display_fd, F_SETFL, g_shared.display_flags);
  }
}

void RestoreSavedModes() {
  const SignalTerminal& terminal = g_shared.terminal;
  if (terminal.keyboard_fd >= 0) {
    tcsetattr(terminal.keyboard_fd, TCSANOW, &terminal.keyboard_saved);
  }
  if (terminal.quiet_fd >= 0) {
    tcsetattr(terminal.quiet_fd, TCSANOW, &terminal.quiet_saved);
  }
}

void ApplyActiveModes() {
  const SignalTerminal& terminal = g_shared.terminal;
  if (terminal.keyboard_fd >= 0) {
    tcsetattr(terminal.keyboard_fd, TCSANOW, &terminal.keyboard_active);
  }
  if (terminal.quiet_fd >= 0) {
    tcsetattr(terminal.quiet_fd, TCSANOW, &terminal.quiet_active);
  }
}

void Wake() {
  if (g_shared.wake_write >= 0) {
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = write(g_shared.wake_write, &byte, 1);
  }
}

void SetDefaultAction(int signal_number) {
  struct sigaction action = {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  sigaction(signal_number, &action, nullptr);
}

// The process ends by this signal, as it would have without the handler,
// once the terminal is back as it was.
void OnEndingSignal(int signal_number) {
  const int saved_errno = errno;
  if (g_active.load()) {
    WriteGiveBackBytes();
    RestoreSavedModes();
  }
  SetDefaultAction(signal_number);
  // Blocked while this handler runs: delivered, with the default action, as
  // soon as it returns.
  raise(signal_number);
  errno = saved_errno;
}

void OnResize(int) {
  const int saved_errno = errno;
  g_shared.resized = 1;
  Wake();
  errno = saved_errno;
}

// Takes the terminal again after a stop: its modes, the keyboard's extended
// mode, and a redraw at the next wait.
void ResumeTerminal() {
  if (!g_active.load()) return;
  ApplyActiveModes();
  const SignalTerminal& terminal = g_shared.terminal;
  if (terminal.extended_keys && terminal.display_fd >= 0) {
    const std::string_view on =
        terminal.keypad_transmit ? kExtendedKeysAndKeypadOn : kExtendedKeysOn;
    // Bounded too: this handler holds the ending signals off while it runs.
    WriteAllWithin(terminal.display_fd, on, kEndWriteLimitMs);
  }
  g_shared.continued = 1;
  Wake();
}

void OnStop(int);

void InstallStopHandler() {
  struct sigaction action = {};
  action.sa_handler = OnStop;
  sigemptyset(&action.sa_mask);
  sigaction(SIGTSTP, &action, nullptr);
}

// A stop (Ctrl-Z where the terminal still sends signals, or kill -TSTP):
// the terminal is given back while the process is stopped.
void OnStop(int) {
  const int saved_errno = errno;
  if (g_active.load()) {
    WriteGiveBackBytes();
    RestoreSavedModes();
  }
  SetDefaultAction(SIGTSTP);
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGTSTP);
  sigprocmask(SIG_UNBLOCK, &stop, nullptr);
  raise(SIGTSTP);
  // Continued, or never stopped: the system discards the stop of a process
  // whose group has no parent in the session to continue it.
  InstallStopHandler();
  ResumeTerminal();
  errno = saved_errno;
}

// Also after a stop that could not be caught (SIGSTOP).
void OnContinue(int) {
  const int saved_errno = errno;
  ResumeTerminal();
  errno = saved_errno;
}

}  // namespace

bool InstallTerminalSignals(const SignalTerminal& terminal) {
  if (terminal.display_fd < 0 && terminal.keyboard_fd < 0) return false;
  if (g_active.load()) return false;
  g_shared.terminal = terminal;
  g_shared.display_flags =
      terminal.display_fd >= 0 ? fcntl(terminal.display_fd, F_GETFL) : -1;
  g_shared.last_row_drawn = -1;
  g_shared.own_cursor_style = -1;
  g_shared.resized = 0;
  g_shared.continued = 0;
  int pipe_fds[2];
  if (pipe2(pipe_fds, O_NONBLOCK | O_CLOEXEC) == 0) {
    g_shared.wake_read = pipe_fds[0];
    g_shared.wake_write = pipe_fds[1];
  }
  g_active = true;

  sigset_t ending;
  sigemptyset(&ending);
  for (int signal_number = 1; signal_number < kSignalLimit; ++signal_number) {
    if (IsEndingSignal(signal_number)) sigaddset(&ending, signal_number);
  }
  for (int signal_number = 1; signal_number < kSignalLimit; ++signal_number) {
    if (!IsHandledSignal(signal_number)) continue;
    struct sigaction previous = {};
    if (sigaction(signal_number, nullptr, &previous) != 0) continue;
    // A signal ignored by whoever started the program stays ignored (nohup,
    // background jobs).
    if (previous.sa_handler == SIG_IGN) continue;
    struct sigaction action = {};
    action.sa_mask = ending;
    switch (signal_number) {
      case SIGWINCH:
        action.sa_handler = OnResize;
        break;
      case SIGTSTP:
        action.sa_handler = OnStop;
        sigemptyset(&action.sa_mask);
        break;
      case SIGCONT:
        action.sa_handler = OnContinue;
        break;
      default:
        action.sa_handler = OnEndingSignal;
    }
    if (sigaction(signal_number, &action, &g_shared.previous[signal_number]) ==
        0) {
      g_shared.installed[signal_number] = true;
    }
  }
  return true;
}

void RemoveTerminalSignals() {
  if (!g_active.load()) return;
  g_active = false;
  for (int signal_number = 1; signal_number < kSignalLimit; ++signal_number) {
    if (g_shared.installed[signal_number]) {
      sigaction(signal_number, &g_shared.previous[signal_number], nullptr);
      g_shared.installed[signal_number] = false;
    }
  }
  if (g_shared.wake_read >= 0) close(g_shared.wake_read);
  if (g_shared.wake_write >= 0) close(g_shared.wake_write);
  g_shared.wake_read = g_shared.wake_write = -1;
  g_shared.terminal.display_fd = g_shared.terminal.keyboard_fd =
      g_shared.terminal.quiet_fd = -1;
}

int SignalWakeFd() { return g_shared.wake_read; }

SignalEvents TakeSignalEvents() {
  const SignalEvents events{.resized = g_shared.resized != 0,
                            .continued = g_shared.continued != 0};
  if (events.resized || events.continued) {
    g_shared.resized = 0;
    g_shared.continued = 0;
  }
  return events;
}

void SignalLastRowDrawn(int row) { g_shared.last_row_drawn = row; }

void SignalOwnCursorStyle(int style) { g_shared.own_cursor_style = style; }

void SignalKeyboardModesChanged(const termios& active) {
  g_shared.terminal.keyboard_active = active;
}

void SignalExtendedKeysRequested(bool keypad_transmit) {
  g_shared.terminal.keypad_transmit = keypad_transmit;
  g_shared.terminal.extended_keys = true;
}

TerminalSignalsHeld::TerminalSignalsHeld() {
  sigset_t held;
  sigemptyset(&held);
  for (int signal_number = 1; signal_number < kSignalLimit; ++signal_number) {
    if (IsEndingSignal(signal_number) || signal_number == SIGTSTP) {
      sigaddset(&held, signal_number);
    }
  }
  sigprocmask(SIG_BLOCK, &held, &previous_);
}

TerminalSignalsHeld::~TerminalSignalsHeld() {
  sigprocmask(SIG_SETMASK, &previous_, nullptr);
}

BrokenPipeIgnored::BrokenPipeIgnored() {
  struct sigaction ignore = {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGPIPE, &ignore, &previous_);
}

BrokenPipeIgnored::~BrokenPipeIgnored() {
  sigaction(SIGPIPE, &previous_, nullptr);
}

}  // namespace kalendrix
