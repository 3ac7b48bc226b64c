#include "platform/terminal/terminal_platform.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>

#include "numeric/decimal_digits.hpp"

namespace kalendrix {
namespace {

using Clock = std::chrono::steady_clock;

constexpr int kMaxSide = 255;
constexpr std::size_t kStdinBlock = 64 * 1024;
constexpr std::size_t kStdoutBlock = 64 * 1024;
// How long the start of a key sequence is held for its end.
constexpr int kHeldKeyMs = 30;
// A program that keeps asking whether a key is waiting is waiting for one:
// from the second such call on, each call waits this long for input, which
// spares the processor and costs no visible delay.
constexpr int kIdlePollMs = 10;
// The key wait's pause after a failure.
constexpr int kPauseMs = 500;

constexpr std::string_view kExtendedKeysOn = "\x1b[>4;1m";
constexpr std::string_view kExtendedKeysOff = "\x1b[>4m";

// The signals that end the process; the terminal is given back first.
constexpr int kEndingSignals[] = {SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGSEGV,
                                  SIGBUS,  SIGFPE, SIGILL, SIGABRT};
constexpr int kHandledSignals[] = {SIGTERM, SIGHUP,   SIGINT,  SIGQUIT,
                                   SIGSEGV, SIGBUS,   SIGFPE,  SIGILL,
                                   SIGABRT, SIGWINCH, SIGTSTP, SIGCONT};
constexpr std::size_t kHandledCount = std::size(kHandledSignals);

// What the signal handlers need, kept where they can reach it without
// touching the platform object.
struct SignalShared {
  int display_fd = -1;
  int keyboard_fd = -1;
  termios keyboard_saved{};
  termios keyboard_active{};
  int quiet_fd = -1;
  termios quiet_saved{};
  termios quiet_active{};
  bool extended_keys = false;
  bool linux_shapes = false;
  int wake_read = -1;
  int wake_write = -1;
  std::atomic<int> cursor_row{-1};
  std::atomic<int> cursor_column{-1};
  volatile std::sig_atomic_t resized = 0;
  volatile std::sig_atomic_t continued = 0;
  struct sigaction previous[kHandledCount] = {};
  bool installed[kHandledCount] = {};
};

SignalShared g_shared;
std::atomic<bool> g_active{false};

// Fills `count` cells: the first by hand, the rest by doubling block copies,
// far cheaper than a store per cell for the rows a clear blanks.
void FillCells(Cell* cells, std::size_t count, Cell cell) {
  if (count == 0) return;
  cells[0] = cell;
  for (std::size_t done = 1; done < count;) {
    const std::size_t step = std::min(done, count - done);
    std::memcpy(cells + done, cells, step * sizeof(Cell));
    done += step;
  }
}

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

void WriteSafe(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t n = write(fd, data, size);
    if (n > 0) {
      data += n;
      size -= static_cast<std::size_t>(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      return;
    }
  }
}

// Colours reset, the cursor at the program's position, shown in the
// terminal's own shape, the keyboard's extended mode off.
void WriteGiveBackBytes() {
  if (g_shared.display_fd < 0) return;
  char buffer[96];
  std::size_t size = 0;
  AppendSafe(buffer, size, sizeof buffer, "\x1b[0m");
  const int row = g_shared.cursor_row.load();
  const int column = g_shared.cursor_column.load();
  if (row >= 0 && column >= 0) {
    AppendSafe(buffer, size, sizeof buffer, "\x1b[");
    AppendSafeNumber(buffer, size, sizeof buffer, row + 1);
    AppendSafe(buffer, size, sizeof buffer, ";");
    AppendSafeNumber(buffer, size, sizeof buffer, column + 1);
    AppendSafe(buffer, size, sizeof buffer, "H");
  }
  AppendSafe(buffer, size, sizeof buffer,
             g_shared.linux_shapes ? "\x1b[?0c" : "\x1b[0 q");
  AppendSafe(buffer, size, sizeof buffer, "\x1b[?25h");
  if (g_shared.extended_keys) {
    AppendSafe(buffer, size, sizeof buffer, kExtendedKeysOff);
  }
  WriteSafe(g_shared.display_fd, buffer, size);
}

void RestoreSavedModes() {
  if (g_shared.keyboard_fd >= 0) {
    tcsetattr(g_shared.keyboard_fd, TCSANOW, &g_shared.keyboard_saved);
  }
  if (g_shared.quiet_fd >= 0) {
    tcsetattr(g_shared.quiet_fd, TCSANOW, &g_shared.quiet_saved);
  }
}

void ApplyActiveModes() {
  if (g_shared.keyboard_fd >= 0) {
    tcsetattr(g_shared.keyboard_fd, TCSANOW, &g_shared.keyboard_active);
  }
  if (g_shared.quiet_fd >= 0) {
    tcsetattr(g_shared.quiet_fd, TCSANOW, &g_shared.quiet_active);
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
  if (g_shared.extended_keys && g_shared.display_fd >= 0) {
    WriteSafe(g_shared.display_fd, kExtendedKeysOn.data(),
              kExtendedKeysOn.size());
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

// --- Terminal helpers.

bool SameTerminal(int a, int b) {
  if (a < 0 || b < 0) return false;
  struct stat first;
  struct stat second;
  if (fstat(a, &first) != 0 || fstat(b, &second) != 0) return false;
  return S_ISCHR(first.st_mode) && S_ISCHR(second.st_mode) &&
         first.st_rdev == second.st_rdev;
}

bool TerminalSize(int fd, int& columns, int& rows) {
  winsize size = {};
  if (fd < 0 || ioctl(fd, TIOCGWINSZ, &size) != 0 || size.ws_col == 0 ||
      size.ws_row == 0) {
    return false;
  }
  columns = size.ws_col;
  rows = size.ws_row;
  return true;
}

int ElapsedMs(Clock::time_point since) {
  return static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(
                              Clock::now() - since)
                              .count());
}

}  // namespace

TerminalPlatform::TerminalPlatform(int input_fd, int output_fd,
                                   char** environment)
    : input_fd_(input_fd), output_fd_(output_fd), renderer_(80, 25) {
  for (char** entry = environment; entry != nullptr && *entry != nullptr;
       ++entry) {
    environment_.emplace_back(*entry);
  }
  // A closed pipe on standard output is reported by write, not by a signal.
  struct sigaction ignore = {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGPIPE, &ignore, &previous_pipe_);

  SetUpTerminals(input_fd, output_fd);
  // Without a display nothing ever shows or reads display memory, so none
  // is kept.
  if (display_fd_ >= 0) {
    cells_.assign(static_cast<std::size_t>(width_ * height_), Cell{});
    written_.assign(cells_.size(), 0);
  }
  renderer_ = ScreenRenderer(width_, height_, ChooseRendererOptions());
  int columns = width_;
  int rows = height_;
  if (TerminalSize(display_fd_, columns, rows)) {
    renderer_.SetTerminalSize(columns, rows);
  }
  decoder_ = KeyDecoder(keyboard_fd_ >= 0 && keyboard_saved_.c_cc[VERASE] != 0
                            ? keyboard_saved_.c_cc[VERASE]
                            : 0x7F);
  stdout_block_.resize(kStdoutBlock);
  SetStdoutBlock(stdout_block_.data(), stdout_block_.data() + kStdoutBlock);
  frame_.reserve(16 * 1024);
  InstallSignalHandlers();
  if (keyboard_fd_ >= 0 && SameTerminal(keyboard_fd_, display_fd_) &&
      EnvironmentValue("TERM") != "linux") {
    // Keys with modifiers (Ctrl-Enter, Alt-digits and the like) are sent in
    // a form that can be told from the plain key. The Linux console has no
    // such mode, and older ones would take the request for colours.
    extended_keys_sent_ = true;
    g_shared.extended_keys = true;
    WriteAll(display_fd_, kExtendedKeysOn);
  }
}

TerminalPlatform::~TerminalPlatform() {
  Restore();
  sigaction(SIGPIPE, &previous_pipe_, nullptr);
}

void TerminalPlatform::SetUpTerminals(int input_fd, int output_fd) {
  stdin_is_tty_ = isatty(input_fd) == 1;
  stdout_is_tty_ = isatty(output_fd) == 1;
  if (stdout_is_tty_) {
    display_fd_ = output_fd;
  } else if (stdin_is_tty_) {
    const int flags = fcntl(input_fd, F_GETFL);
    if (flags >= 0 && (flags & O_ACCMODE) != O_RDONLY) {
      display_fd_ = input_fd;
    } else {
      // Standard input's terminal, opened again for writing.
      char name[256];
      int fd = -1;
      if (ttyname_r(input_fd, name, sizeof name) == 0) {
        fd = open(name, O_WRONLY | O_NOCTTY | O_CLOEXEC);
      }
      if (fd < 0) fd = open("/dev/tty", O_WRONLY | O_NOCTTY | O_CLOEXEC);
      if (fd >= 0) {
        display_fd_ = fd;
        display_fd_owned_ = true;
      }
    }
  }
  int columns = 80;
  int rows = 25;
  if (display_fd_ >= 0 && TerminalSize(display_fd_, columns, rows)) {
    width_ = std::min(columns, kMaxSide);
    height_ = std::min(rows, kMaxSide);
  }

  if (stdin_is_tty_ && tcgetattr(input_fd, &keyboard_saved_) == 0) {
    keyboard_fd_ = input_fd;
    break_checking_ = (keyboard_saved_.c_lflag & ISIG) != 0;
    keyboard_active_ = keyboard_saved_;
    // Every key arrives as its bytes, Ctrl-C, Ctrl-S, Ctrl-Z and the rest
    // included, and nothing is echoed or translated.
    cfmakeraw(&keyboard_active_);
    keyboard_active_.c_cc[VMIN] = 1;
    keyboard_active_.c_cc[VTIME] = 0;
    tcsetattr(keyboard_fd_, TCSANOW, &keyboard_active_);
  }
  if (display_fd_ >= 0 && !SameTerminal(display_fd_, keyboard_fd_) &&
      tcgetattr(display_fd_, &quiet_saved_) == 0) {
    // Keys typed on a display that is not read (standard input redirected)
    // must not disturb the screen; the terminal's signals stay, so Ctrl-C
    // still stops a batch run.
    quiet_fd_ = display_fd_;
    termios quiet = quiet_saved_;
    quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL);
    tcsetattr(quiet_fd_, TCSANOW, &quiet);
    quiet_active_ = quiet;
  }
}

std::string_view TerminalPlatform::EnvironmentValue(
    std::string_view name) const {
  for (const std::string& entry : environment_) {
    if (entry.size() > name.size() &&
        entry.compare(0, name.size(), name) == 0 && entry[name.size()] == '=') {
      return std::string_view(entry).substr(name.size() + 1);
    }
  }
  return {};
}

RendererOptions TerminalPlatform::ChooseRendererOptions() const {
  RendererOptions options;
  const std::string_view colour_term = EnvironmentValue("COLORTERM");
  if (colour_term == "truecolor" || colour_term == "24bit") {
    options.colours = ColourMode::kTrueColour;
  }
  const std::string_view term = EnvironmentValue("TERM");
  // GNU screen erases in the default colours unless told otherwise; tmux,
  // which may call itself "screen" too, sets TMUX.
  options.background_colour_erase =
      !(term.starts_with("screen") && EnvironmentValue("TMUX").empty());
  options.linux_cursor_shapes = term == "linux";
  termios modes;
  if (display_fd_ >= 0 && tcgetattr(display_fd_, &modes) == 0) {
    options.bare_line_feed =
        (modes.c_oflag & OPOST) == 0 || (modes.c_oflag & ONLCR) == 0;
  }
  return options;
}

void TerminalPlatform::InstallSignalHandlers() {
  if (display_fd_ < 0 && keyboard_fd_ < 0) return;
  // One platform owns the process's terminal at a time.
  if (g_active.load()) return;
  g_shared.display_fd = display_fd_;
  g_shared.keyboard_fd = keyboard_fd_;
  g_shared.keyboard_saved = keyboard_saved_;
  g_shared.keyboard_active = keyboard_active_;
  g_shared.quiet_fd = quiet_fd_;
  g_shared.quiet_saved = quiet_saved_;
  g_shared.quiet_active = quiet_active_;
  g_shared.extended_keys = false;
  g_shared.linux_shapes = EnvironmentValue("TERM") == "linux";
  g_shared.cursor_row = -1;
  g_shared.cursor_column = -1;
  g_shared.resized = 0;
  g_shared.continued = 0;
  int pipe_fds[2];
  if (pipe2(pipe_fds, O_NONBLOCK | O_CLOEXEC) == 0) {
    g_shared.wake_read = pipe_fds[0];
    g_shared.wake_write = pipe_fds[1];
  }
  g_active = true;
  handlers_installed_ = true;

  sigset_t ending;
  sigemptyset(&ending);
  for (const int signal_number : kEndingSignals) {
    sigaddset(&ending, signal_number);
  }
  for (std::size_t i = 0; i < kHandledCount; ++i) {
    const int signal_number = kHandledSignals[i];
    struct sigaction previous = {};
    sigaction(signal_number, nullptr, &previous);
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
    sigaction(signal_number, &action, &g_shared.previous[i]);
    g_shared.installed[i] = true;
  }
}

void TerminalPlatform::RemoveSignalHandlers() {
  if (!handlers_installed_) return;
  handlers_installed_ = false;
  g_active = false;
  for (std::size_t i = 0; i < kHandledCount; ++i) {
    if (g_shared.installed[i]) {
      sigaction(kHandledSignals[i], &g_shared.previous[i], nullptr);
      g_shared.installed[i] = false;
    }
  }
  if (g_shared.wake_read >= 0) close(g_shared.wake_read);
  if (g_shared.wake_write >= 0) close(g_shared.wake_write);
  g_shared.wake_read = g_shared.wake_write = -1;
  g_shared.display_fd = g_shared.keyboard_fd = g_shared.quiet_fd = -1;
}

// --- Video.

Cell TerminalPlatform::GetCell(int row, int column) const {
  if (cells_.empty()) return {};
  if (row < 0 || row >= height_ || column < 0 || column >= width_) return {};
  return cells_[Index(row, column)];
}

void TerminalPlatform::PutCell(int row, int column, Cell cell) {
  if (cells_.empty()) return;
  if (row < 0 || row >= height_ || column < 0 || column >= width_) return;
  const std::size_t index = Index(row, column);
  cells_[index] = cell;
  written_[index] = 1;
  any_written_ = true;
}

void TerminalPlatform::ScrollUp(int top, int left, int bottom, int right,
                                int lines, std::uint8_t attribute) {
  if (cells_.empty()) return;
  top = std::max(top, 0);
  left = std::max(left, 0);
  bottom = std::min(bottom, height_ - 1);
  right = std::min(right, width_ - 1);
  if (top > bottom || left > right) return;
  const int rows = bottom - top + 1;
  if (lines <= 0 || lines >= rows) lines = rows;
  const auto span = static_cast<std::size_t>(right - left + 1);
  const auto moved = static_cast<std::size_t>(rows - lines);
  if (span == static_cast<std::size_t>(width_)) {
    // Whole rows lie one after another: one block move for the rows that
    // stay, one fill for those blanked.
    Cell* first = &cells_[Index(top, 0)];
    std::memmove(first, first + lines * width_, moved * span * sizeof(Cell));
    FillCells(first + moved * span, static_cast<std::size_t>(lines) * span,
              Cell{' ', attribute});
    std::memset(&written_[Index(top, 0)], 1,
                static_cast<std::size_t>(rows) * span);
  } else {
    for (int row = top; row <= bottom; ++row) {
      Cell* target = &cells_[Index(row, left)];
      if (row + lines <= bottom) {
        std::memmove(target, &cells_[Index(row + lines, left)],
                     span * sizeof(Cell));
      } else {
        FillCells(target, span, Cell{' ', attribute});
      }
      std::memset(&written_[Index(row, left)], 1, span);
    }
  }
  any_written_ = true;
}

void TerminalPlatform::SetCursorPosition(int row, int column) {
  cursor_row_ = std::clamp(row, 0, height_ - 1);
  cursor_column_ = std::clamp(column, 0, width_ - 1);
  cursor_placed_ = true;
  if (handlers_installed_) {
    g_shared.cursor_row = cursor_row_;
    g_shared.cursor_column = cursor_column_;
  }
}

void TerminalPlatform::SetCursorShape(std::uint16_t shape) {
  cursor_shape_ = shape;
  cursor_shape_set_ = true;
}

void TerminalPlatform::Bell() {
  // Sounded with the next update, in the same write.
  if (display_fd_ >= 0) pending_.push_back('\a');
}

// --- Drawing.

void TerminalPlatform::Update() { Draw(false, true); }

void TerminalPlatform::Draw(bool final, bool may_end) {
  if (restored_) return;
  HandleEvents();
  if (display_fd_ < 0 || !stdout_is_tty_) FlushStdout(may_end);
  if (display_fd_ < 0) return;
  frame_.clear();
  frame_.append(pending_);
  pending_.clear();
  if (stdout_is_tty_ && !StdoutGathered().empty()) {
    // Text written to standard output lands wherever the terminal's cursor
    // is; it goes first, and the screen is then drawn over it.
    frame_.append(StdoutGathered());
    ClearStdoutGathered();
    renderer_.ForgetScreen();
  }
  CursorRequest cursor{.row = cursor_row_,
                       .column = cursor_column_,
                       .placed = cursor_placed_,
                       .visible = (cursor_shape_ & 0x2000) == 0,
                       .style = cursor_shape_set_ ? CursorStyleOf(cursor_shape_)
                                                  : kCursorStyleDefault};
  if (final) {
    cursor.visible = true;
    cursor.style = kCursorStyleDefault;
  }
  renderer_.Render(cells_, written_, cursor, frame_);
  if (final) {
    renderer_.ResetColours(frame_);
    if (extended_keys_sent_) frame_.append(kExtendedKeysOff);
  }
  if (!frame_.empty() && !WriteAll(display_fd_, frame_) && stdout_is_tty_) {
    StdoutBroken();
  }
}

void TerminalPlatform::HandleEvents() {
  if (!handlers_installed_) return;
  const bool resized = g_shared.resized != 0;
  const bool continued = g_shared.continued != 0;
  if (!resized && !continued) return;
  g_shared.resized = 0;
  g_shared.continued = 0;
  if (continued) renderer_.CursorGivenBack();
  if (display_fd_ < 0) return;
  int columns = renderer_.terminal_columns();
  int rows = renderer_.terminal_rows();
  TerminalSize(display_fd_, columns, rows);
  renderer_.SetTerminalSize(columns, rows);
  if (any_written_) {
    // The terminal may have moved, cut or kept the old lines as it liked:
    // start from a clear screen and draw display memory again.
    pending_.append("\x1b[0m\x1b[H\x1b[2J");
    renderer_.ForgetScreen();
  }
}

void TerminalPlatform::Restore() {
  if (restored_) return;
  Draw(true, false);
  FlushStdout(false);
  restored_ = true;
  if (keyboard_fd_ >= 0) tcsetattr(keyboard_fd_, TCSANOW, &keyboard_saved_);
  if (quiet_fd_ >= 0) tcsetattr(quiet_fd_, TCSANOW, &quiet_saved_);
  RemoveSignalHandlers();
  if (display_fd_owned_) {
    close(display_fd_);
    display_fd_owned_ = false;
  }
}

// --- Waiting and the keyboard.

TerminalPlatform::Wake TerminalPlatform::WaitReadable(int fd, int timeout_ms) {
  pollfd fds[2] = {{fd, POLLIN, 0}, {g_shared.wake_read, POLLIN, 0}};
  const nfds_t count = handlers_installed_ && g_shared.wake_read >= 0 ? 2 : 1;
  const int ready = poll(fds, count, timeout_ms);
  if (ready < 0) return errno == EINTR ? Wake::kEvent : Wake::kInput;
  if (ready == 0) return Wake::kTimeout;
  if (count == 2 && (fds[1].revents & POLLIN) != 0) {
    char drain[64];
    while (read(g_shared.wake_read, drain, sizeof drain) > 0) {
    }
    if (fds[0].revents == 0) return Wake::kEvent;
  }
  return fds[0].revents != 0 ? Wake::kInput : Wake::kEvent;
}

bool TerminalPlatform::ReadKeyboard() {
  char buffer[4096];
  const ssize_t n = read(keyboard_fd_, buffer, sizeof buffer);
  if (n > 0) {
    decoder_.Feed(std::string_view(buffer, static_cast<std::size_t>(n)));
    last_input_ = Clock::now();
    return true;
  }
  if (n < 0 && (errno == EINTR || errno == EAGAIN)) return false;
  // End of file or EIO: the terminal has gone away.
  throw ProcessEnd{0, true};
}

int TerminalPlatform::HeldKeyWaitMs() const {
  if (!decoder_.Incomplete()) return -1;
  return std::max(0, kHeldKeyMs - ElapsedMs(last_input_));
}

void TerminalPlatform::TimeOutHeldKey() {
  if (decoder_.Incomplete() && ElapsedMs(last_input_) >= kHeldKeyMs) {
    decoder_.Timeout();
  }
}

bool TerminalPlatform::KeyWaiting() {
  if (decoder_.HasKey()) return true;
  if (keyboard_fd_ < 0) return false;
  if (WaitReadable(keyboard_fd_, 0) == Wake::kInput) ReadKeyboard();
  TimeOutHeldKey();
  if (decoder_.HasKey()) {
    idle_polls_ = 0;
    return true;
  }
  // Nothing yet. A single look (the line editor gathering typed keys)
  // changes nothing on the terminal; asking again and again is waiting, so
  // the screen is brought up to date and each look may wait a little.
  if (idle_polls_ < 2) ++idle_polls_;
  if (idle_polls_ > 1) {
    Update();
    int wait = kIdlePollMs;
    const int held = HeldKeyWaitMs();
    if (held >= 0) wait = std::min(wait, held);
    if (WaitReadable(keyboard_fd_, wait) == Wake::kInput) ReadKeyboard();
    TimeOutHeldKey();
  }
  return decoder_.HasKey();
}

void TerminalPlatform::WaitForKey() {
  idle_polls_ = 0;
  Update();
  if (keyboard_fd_ < 0) throw ProcessEnd{0, true};
  while (!decoder_.HasKey()) {
    const int held = HeldKeyWaitMs();
    switch (WaitReadable(keyboard_fd_, held)) {
      case Wake::kInput:
        ReadKeyboard();
        break;
      case Wake::kTimeout:
        decoder_.Timeout();
        break;
      case Wake::kEvent:
        Update();
        break;
    }
  }
}

Keystroke TerminalPlatform::ReadKey() {
  WaitForKey();
  return decoder_.TakeKey();
}

void TerminalPlatform::DiscardTypeAhead() {
  decoder_.Clear();
  if (keyboard_fd_ < 0) return;
  char buffer[4096];
  while (WaitReadable(keyboard_fd_, 0) == Wake::kInput) {
    if (read(keyboard_fd_, buffer, sizeof buffer) <= 0) break;
  }
}

void TerminalPlatform::Pause() {
  Update();
  const Clock::time_point end =
      Clock::now() + std::chrono::milliseconds(kPauseMs);
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                          end - Clock::now())
                          .count();
    if (left <= 0) break;
    if (WaitReadable(-1, static_cast<int>(left)) == Wake::kEvent) Update();
  }
}

void TerminalPlatform::SetBreakChecking(bool on) {
  break_checking_ = on;
  if (keyboard_fd_ < 0) return;
  const bool signals_on = (keyboard_active_.c_lflag & ISIG) != 0;
  if (on == signals_on) return;
  if (on) {
    keyboard_active_.c_lflag |= ISIG;
  } else {
    keyboard_active_.c_lflag &= ~static_cast<tcflag_t>(ISIG);
  }
  tcsetattr(keyboard_fd_, TCSANOW, &keyboard_active_);
  if (handlers_installed_) g_shared.keyboard_active = keyboard_active_;
}

// --- Standard input and output.

std::optional<std::uint8_t> TerminalPlatform::NextStdinBlock() {
  if (stdin_ended_) return std::nullopt;
  if (stdin_block_.empty()) stdin_block_.resize(kStdinBlock);
  for (;;) {
    if (WaitReadable(input_fd_, 0) != Wake::kInput) {
      // The read would wait: show everything first.
      Update();
      while (WaitReadable(input_fd_, -1) == Wake::kEvent) Update();
    }
    const ssize_t n = read(input_fd_, stdin_block_.data(), stdin_block_.size());
    if (n > 0) {
      const std::uint8_t* begin = stdin_block_.data();
      SetStdinBlock(begin + 1, begin + n);
      return begin[0];
    }
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    stdin_ended_ = true;
    return std::nullopt;
  }
}

void TerminalPlatform::StdoutBlockFull(std::string_view bytes) {
  if (stdout_broken_) throw ProcessEnd{0, true};
  FlushStdout(true);
  if (bytes.size() > stdout_block_.size()) {
    if (!WriteAll(output_fd_, bytes)) {
      StdoutBroken();
      throw ProcessEnd{0, true};
    }
    if (stdout_is_tty_) renderer_.ForgetScreen();
    return;
  }
  WriteStdout(bytes);
}

void TerminalPlatform::FlushStdout(bool may_end) {
  const std::string_view gathered = StdoutGathered();
  if (!gathered.empty()) {
    if (!stdout_broken_ && !WriteAll(output_fd_, gathered)) StdoutBroken();
    ClearStdoutGathered();
    if (stdout_is_tty_) renderer_.ForgetScreen();
  }
  // Nobody reads the output any more: the run ends as at the end of its
  // input.
  if (stdout_broken_ && may_end) throw ProcessEnd{0, true};
}

void TerminalPlatform::StdoutBroken() {
  stdout_broken_ = true;
  SetStdoutBlock(nullptr, nullptr);
}

bool TerminalPlatform::WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = write(fd, bytes.data(), bytes.size());
    if (n > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(n));
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n < 0 && errno == EAGAIN) {
      pollfd out = {fd, POLLOUT, 0};
      poll(&out, 1, -1);
    } else {
      return false;
    }
  }
  return true;
}

}  // namespace kalendrix
