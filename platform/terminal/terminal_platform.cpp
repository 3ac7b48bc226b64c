#include "platform/terminal/terminal_platform.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/terminal/fd_io.hpp"
#include "platform/terminal/key_parser.hpp"

namespace kalendrix {
namespace {

std::vector<std::string> EnvironmentOf(char** environment) {
  std::vector<std::string> entries;
  for (char** entry = environment; entry != nullptr && *entry != nullptr;
       ++entry) {
    entries.emplace_back(*entry);
  }
  return entries;
}

}  // namespace

TerminalPlatform::TerminalPlatform(int input_fd, int output_fd,
                                   char** environment, ScreenRoom needed)
    : mirror_(memory_),
      keys_([this] { Update(); }, [this](int error) { TerminalLost(error); }),
      stdio_(input_fd, output_fd, [this] { Update(); }),
      needed_(needed) {
  environment_ = EnvironmentOf(environment);
  traits_ = TraitsOf(
      TerminalEnvironment{
          .term = EnvironmentValue("TERM"),
          .tmux = EnvironmentValue("TMUX"),
          .sty = EnvironmentValue("STY"),
          .xterm_version = EnvironmentValue("XTERM_VERSION"),
          .kitty_window_id = EnvironmentValue("KITTY_WINDOW_ID"),
          .mlterm = EnvironmentValue("MLTERM"),
          .colorfgbg = EnvironmentValue("COLORFGBG")},
      FindTerminalDescription(
          EnvironmentValue("TERM"),
          TerminfoPlaces{.terminfo = EnvironmentValue("TERMINFO"),
                         .home = EnvironmentValue("HOME"),
                         .terminfo_dirs = EnvironmentValue("TERMINFO_DIRS")}));
  stdin_is_console_ = isatty(input_fd) == 1;
  stdout_is_console_ = isatty(output_fd) == 1;
  ChooseDisplay(input_fd, output_fd);
  // A terminal that says it has no cursor addressing, colours or modes
  // cannot show the dialogue: the run does not begin, and nothing on the
  // terminal has changed.
  if (display_fd_ >= 0 && EnvironmentValue("TERM") == "dumb") {
    refused_ = true;
    left_ = true;
    return;
  }
  const bool linux_console = traits_.linux_console;
  {
    // From the first change to the terminal until the handlers that undo it
    // are in place, the signals that would end the run wait.
    const TerminalSignalsHeld held;
    if (!TakeTerminal(input_fd)) {
      left_ = true;
      return;
    }
    InstallSignals(linux_console);
  }
  if (signals_installed_) {
    keys_.set_wake_fd(SignalWakeFd());
    stdio_.set_wake_fd(SignalWakeFd());
  }
  // Only the dialogue drawn on standard output needs the room: with it
  // redirected the run takes any size.
  if (display_fd_ >= 0 && stdout_is_console_) {
    // A signal during the wait leaves the cursor below the waiting line.
    const RoomWaitEnd end =
        WaitForRoom(display_fd_, tty_.keyboard_fd(), tty_.erase_byte(),
                    SignalWakeFd(), needed, [this](int rows) {
                      if (signals_installed_) SignalLastRowDrawn(rows - 1);
                    });
    if (end == RoomWaitEnd::kLost) TerminalLost(errno);
    if (end != RoomWaitEnd::kRoom) {
      left_ = true;
      return;
    }
  }
  // The resizes of the wait are seen: display memory takes the size now.
  if (signals_installed_) TakeSignalEvents();
  // Without a display nothing ever shows or reads display memory.
  if (display_fd_ >= 0) mirror_.Open(display_fd_, ChooseRendererOptions());
  if (tty_.keyboard_fd() >= 0 &&
      SameTerminal(tty_.keyboard_fd(), display_fd_) && traits_.extended_keys) {
    // Known to the handlers first: a signal in between undoes a request
    // that never came, which changes nothing.
    const bool keypad_transmit = traits_.keypad_transmit;
    if (signals_installed_) SignalExtendedKeysRequested(keypad_transmit);
    tty_.RequestExtendedKeys(display_fd_, keypad_transmit);
  }
  // The terminal's own cursor style, where it can tell it: the answer comes
  // with the keys, and until it has come the traits' rules hold.
  if (traits_.may_ask_cursor_style && tty_.keyboard_fd() >= 0 &&
      SameTerminal(tty_.keyboard_fd(), display_fd_)) {
    WriteAll(display_fd_, kCursorStyleQuestion);
  }
}

bool TerminalPlatform::TakeTerminal(int input_fd) {
  if (stdin_is_console_) {
    if (tty_.TakeKeyboard(input_fd)) {
      break_checking_ = tty_.found_signal_keys();
      keys_.Open(input_fd, tty_.erase_byte(), Charset());
    } else if (tty_.failure() != 0) {
      ConsoleFailed("cannot set the terminal's modes: " +
                    ErrorText(tty_.failure()));
      return false;
    }
  }
  if (display_fd_ >= 0 && !SameTerminal(display_fd_, tty_.keyboard_fd())) {
    // Standard input is redirected: keys typed on the display must not
    // disturb it, and Ctrl-C still stops the batch run.
    if (!tty_.QuietDisplay(display_fd_)) {
      ConsoleFailed("cannot set the terminal's modes: " +
                    ErrorText(tty_.failure()));
      tty_.Restore();
      return false;
    }
  }
  return true;
}

void TerminalPlatform::InstallSignals(bool linux_console) {
  signals_installed_ = InstallTerminalSignals(
      SignalTerminal{.display_fd = display_fd_,
                     .keyboard_fd = tty_.keyboard_fd(),
                     .keyboard_saved = tty_.keyboard_saved(),
                     .keyboard_active = tty_.keyboard_active(),
                     .quiet_fd = tty_.quiet_fd(),
                     .quiet_saved = tty_.quiet_saved(),
                     .quiet_active = tty_.quiet_active(),
                     .extended_keys = false,
                     .linux_shapes = linux_console,
                     .steady_block_cursor = SteadyBlockOwnCursor(),
                     .cursor_colour = CursorColourSettable()});
}

TerminalPlatform::~TerminalPlatform() { Restore(); }

void TerminalPlatform::ChooseDisplay(int input_fd, int output_fd) {
  if (stdout_is_console_) {
    display_fd_ = output_fd;
    return;
  }
  if (!stdin_is_console_) return;
  const int flags = fcntl(input_fd, F_GETFL);
  if (flags >= 0 && (flags & O_ACCMODE) != O_RDONLY) {
    display_fd_ = input_fd;
    return;
  }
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
  options.background_colour_erase = traits_.background_colour_erase;
  options.erase_characters = traits_.erase_characters;
  options.bright_by_bold = traits_.bright_by_bold;
  options.column_address = traits_.column_address;
  options.row_address = traits_.row_address;
  options.linux_cursor_shapes = traits_.linux_console;
  options.steady_block_own_cursor = SteadyBlockOwnCursor();
  options.cursor_colour = CursorColourSettable();
  options.bare_line_feed = LineFeedIsBare(display_fd_);
  options.charset = Charset();
  return options;
}

TerminalCharset TerminalPlatform::Charset() const {
  return CharsetOfLocale(EnvironmentValue("LC_ALL"),
                         EnvironmentValue("LC_CTYPE"),
                         EnvironmentValue("LANG"));
}

bool TerminalPlatform::SteadyBlockOwnCursor() const {
  return traits_.steady_block_own_cursor;
}

bool TerminalPlatform::CursorColourSettable() const {
  return display_fd_ >= 0 && traits_.cursor_colour;
}

void TerminalPlatform::TerminalLost(int error) {
  // A hangup shows as the end of the keyboard's input or as a write that
  // fails with EIO, whichever the program tried first: it is the same loss
  // and is told the same way.
  if (error == EIO && (HungUp(tty_.keyboard_fd()) || HungUp(display_fd_))) {
    error = 0;
  }
  ConsoleFailed(error == 0 ? std::string("lost the terminal: it hung up")
                           : "lost the terminal: " + ErrorText(error));
}

int TerminalPlatform::LowestTextRow() const {
  const std::span<const Cell> cells = memory_.cells();
  const auto width = static_cast<std::size_t>(memory_.width());
  for (std::size_t end = cells.size(); end >= width && width > 0;
       end -= width) {
    for (std::size_t i = end - width; i < end; ++i) {
      if (cells[i].character != ' ' && cells[i].character != 0) {
        return static_cast<int>(end / width) - 1;
      }
    }
  }
  return -1;
}

void TerminalPlatform::SetBreakChecking(bool on) {
  break_checking_ = on;
  if (tty_.SetSignalKeys(on) && signals_installed_) {
    SignalKeyboardModesChanged(tty_.keyboard_active());
  }
}

void TerminalPlatform::Draw(bool final, bool may_end) {
  if (restored_) return;
  HandleEvents();
  if (!mirror_.active() || !stdout_is_console_ || (cramped_ && !final)) {
    FlushStdout(may_end);
  }
  if (!mirror_.active() || (cramped_ && !final)) return;
  // Text written to standard output lands wherever the terminal's cursor
  // is; it goes first, and the screen is then drawn over it.
  const std::string_view before =
      stdout_is_console_ ? output().Gathered() : std::string_view();
  const bool written =
      mirror_.Draw(before, final, final ? tty_.ExtendedKeysUndo() : "");
  if (!before.empty()) output().ClearGathered();
  if (!written) {
    // A terminal that stopped reading past the end's limit has not gone.
    if (errno != EAGAIN) TerminalLost(errno);
    if (stdout_is_console_) StdoutBroken();
  } else if (signals_installed_ && !final) {
    // A signal leaves the cursor below what the terminal now shows.
    SignalLastRowDrawn(LowestTextRow());
  }
}

void TerminalPlatform::TakeCursorStyleAnswer() {
  const std::optional<int> style = keys_.TakeCursorStyleAnswer();
  if (!style || *style < 0) return;
  mirror_.SetOwnCursorStyle(*style);
  if (signals_installed_) SignalOwnCursorStyle(*style);
}

void TerminalPlatform::HandleEvents() {
  TakeCursorStyleAnswer();
  if (!signals_installed_) return;
  const SignalEvents events = TakeSignalEvents();
  if (events.continued) mirror_.CursorGivenBack();
  if (!events.resized && !events.continued) return;
  mirror_.Resized();
  // A dialogue shown on standard output that no longer fits gives way to
  // the waiting line until the terminal has grown again; the run goes on
  // meanwhile.
  int columns = 0;
  int rows = 0;
  cramped_ = mirror_.active() && stdout_is_console_ &&
             TerminalSize(display_fd_, columns, rows) &&
             (columns < needed_.columns || rows < needed_.rows);
  if (cramped_) {
    // In the terminal's own colours.
    const std::string frame = RoomFrame(needed_, columns, rows, "");
    WriteAll(display_fd_, "\x1b[0m" + frame);
    mirror_.ForgetScreen();
    // A signal meanwhile leaves the cursor below the waiting line.
    if (signals_installed_) {
      SignalLastRowDrawn(
          static_cast<int>(std::count(frame.begin(), frame.end(), '\n')));
    }
  }
}

void TerminalPlatform::Restore() {
  if (restored_) return;
  Draw(true, false);
  FlushStdout(false);
  restored_ = true;
  tty_.Restore();
  if (signals_installed_) {
    RemoveTerminalSignals();
    signals_installed_ = false;
  }
  if (display_fd_owned_) {
    close(display_fd_);
    display_fd_owned_ = false;
  }
}

// --- Standard input and output.

std::span<const std::uint8_t> TerminalPlatform::ReadStdinBlock() {
  const std::span<const std::uint8_t> block = stdio_.ReadInputBlock();
  if (block.empty() && stdio_.input_error() != 0 && !stdin_is_console_) {
    StdinFailed(stdio_.input_error());
  }
  return block;
}

bool TerminalPlatform::DeliverStdout(std::string_view bytes) {
  const bool written = stdio_.WriteOutput(bytes);
  // The text landed wherever the terminal's cursor was.
  if (stdout_is_console_) mirror_.ForgetScreen();
  // A reader that has left loses nothing anyone wanted; a terminal that has
  // gone away is told of on standard error, which may be elsewhere.
  if (!written && stdout_is_console_) {
    TerminalLost(stdio_.output_error());
  } else if (!written && stdio_.output_error() != EPIPE) {
    StdoutFailed(stdio_.output_error());
  }
  return written;
}

}  // namespace kalendrix
