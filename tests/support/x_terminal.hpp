// Terminal emulators under X for the tests: a virtual X display of its own
// (Xvfb), a terminal window on it that runs a command in a shell, keys
// typed into the window with xdotool and screenshots taken of it with
// ImageMagick, read as pixels and cut into the terminal's cells.
//
// Like the rest of the harness, every wait polls for a state against a
// generous deadline; nothing sleeps for a fixed time.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/terminal_harness.hpp"

namespace kalendrix::harness {

// X programs start slowly on a loaded machine, kitty and alacritty with
// software GL above all.
inline constexpr Milliseconds kXDeadline{30000};
// Longer than a blinking cursor's period in the terminals tested.
inline constexpr Milliseconds kBlinkQuiet{1500};

struct Rgb {
  int red = 0;
  int green = 0;
  int blue = 0;
  bool operator==(const Rgb&) const = default;
};
// The largest difference of one channel.
int Distance(Rgb a, Rgb b);
std::string Hex(Rgb colour);  // "#0000AA"

// A screenshot: 8-bit RGB pixels, row by row from the top left.
class Picture {
 public:
  Picture() = default;
  // A binary PPM (P6) with 8-bit channels; empty if it is not one.
  static Picture FromPpm(std::string_view bytes);

  bool empty() const { return width_ == 0; }
  int width() const { return width_; }
  int height() const { return height_; }
  Rgb At(int x, int y) const;
  // The pixels of the two that differ by more than `tolerance`; every
  // pixel when their sizes differ.
  long DifferentPixels(const Picture& other, int tolerance) const;

 private:
  int width_ = 0;
  int height_ = 0;
  std::vector<std::uint8_t> rgb_;
};

// The terminal's cells on a picture: `columns` x `rows` cells of
// `width` x `height` pixels from the top left corner.
struct CellGrid {
  int columns = 0;
  int rows = 0;
  int width = 0;
  int height = 0;
  // The pixel of the first cell's top left corner: a border some terminals
  // draw around the cells.
  int left = 0;
  int top = 0;

  // The pixel of a cell's top left corner (row and column from 1).
  int X(int column) const { return left + (column - 1) * width; }
  int Y(int row) const { return top + (row - 1) * height; }

  // What share of the pixels of the cell (row and column from 1) are
  // within `tolerance` of `colour`.
  double Share(const Picture& picture, int row, int column, Rgb colour,
               int tolerance) const;
  // Whether a pixel of the cell is farther than `tolerance` from
  // `background`: something is drawn there.
  bool Inked(const Picture& picture, int row, int column, Rgb background,
             int tolerance) const;
  // A row's cells: '#' where something is drawn, ' ' where not.
  std::string InkRow(const Picture& picture, int row, Rgb background,
                     int tolerance) const;
  // The cell's pixel rows, top to bottom: true where most of the row is
  // away from `background` (a cursor covers it).
  std::vector<bool> LitLines(const Picture& picture, int row, int column,
                             Rgb background, int tolerance) const;
};

// `text` as InkRow would see it drawn: '#' for each character but blanks.
std::string InkPattern(std::string_view text, int columns);

// Xvfb on a display number it picks itself (-displayfd), with a 24-bit
// screen at 96 dots per inch, so that point sizes of fonts are known pixel
// sizes. Stopped by its process id.
class XDisplay {
 public:
  XDisplay();
  ~XDisplay();
  XDisplay(const XDisplay&) = delete;
  XDisplay& operator=(const XDisplay&) = delete;

  // Empty once the server takes connections; else what went wrong.
  const std::string& error() const { return error_; }
  const std::string& name() const { return name_; }  // ":3"

 private:
  ShellNotes files_;
  pid_t pid_ = -1;
  std::string name_;
  std::string error_;
};

// The terminals the tests run the calculator in. tmux and GNU screen run
// inside an xterm; xfce4-terminal stands for the VTE terminals. The Latin-1
// xterm is xterm +u8 in an ISO-8859-1 locale, made for it with localedef.
// xterm through ssh runs the calculator through `ssh -t` to an sshd of the
// test's own on a free port of 127.0.0.1, with keys made for it, so that
// nothing of xterm's environment reaches the program.
enum class TerminalKind {
  kXterm,
  kXtermLatin1,
  kUrxvt,
  kAlacritty,
  kKitty,
  kTmux,
  kScreen,
  kSt,
  kMlterm,
  kXfce4,
  kEterm,
  kQterminal,
  kXtermSsh
};
std::string_view TerminalName(TerminalKind kind);
// The Debian packages of the programs that the tests of `kind` need and
// that are not installed, each named once; empty if all are there.
std::vector<std::string> MissingPackages(TerminalKind kind);

// A terminal window of `columns` x `rows` cells with an 8x16 font (the VGA
// font of fonts-pc) on `display`. Its shell clears the screen and writes a
// word, then waits for a line: Enter runs `command` between the notes of
// ShellNotes. After it the shell reads one more line, clears the screen and
// writes that line, so that typing the same word shows what was shown
// before the command, if the command gave the terminal back as it found it.
class XTerminal {
 public:
  // The word the shell writes before the command.
  static constexpr std::string_view kWord = "back";

  XTerminal(const XDisplay& display, TerminalKind kind, int columns, int rows,
            const std::string& command);
  // Stops the terminal, and the tmux or screen server in it, by their
  // process ids.
  ~XTerminal();
  XTerminal(const XTerminal&) = delete;
  XTerminal& operator=(const XTerminal&) = delete;

  // Empty once the window is there; else what went wrong.
  const std::string& error() const { return error_; }
  TerminalKind kind() const { return kind_; }
  const CellGrid& grid() const { return grid_; }
  const ShellNotes& notes() const { return notes_; }
  // What the terminal and the servers it started wrote to their output.
  std::string Log() const;

  // The window as it is shown now; empty if it could not be taken.
  Picture Shot() const;
  // Shots until `done` holds of one, or the deadline; the last shot taken.
  template <typename Condition>
  std::optional<Picture> WaitForShot(Condition done,
                                     Milliseconds limit = kXDeadline) const {
    Picture last;
    if (Eventually(
            [&] {
              last = Shot();
              return !last.empty() && done(last);
            },
            limit)) {
      return last;
    }
    last_shot_ = last;
    return std::nullopt;
  }
  // Shots for `quiet`: whether each is `picture`, pixel for pixel; the
  // first that is not becomes last_shot. For a cursor that must not blink,
  // the time has to span a blink (they last up to about a second).
  bool StaysAs(const Picture& picture, Milliseconds quiet) const;
  // The last shot of a wait that failed, for the test's report.
  const Picture& last_shot() const { return last_shot_; }
  // Saves the shot as terminal-shots/NAME.png in the working directory (a
  // test's, in the build tree); the path.
  std::string Save(const Picture& picture, const std::string& name) const;

  // Gives the window the keyboard: with no window manager, windowactivate
  // has nothing to ask, but focusing the window and putting the pointer
  // over it works.
  void Focus() const;
  // Characters typed as they are, and keys by their X names ("Return",
  // "Insert", "ctrl+c").
  void Type(const std::string& text) const;
  void Key(const std::string& keys) const;
  // Resizes the window to `columns` x `rows` cells.
  void Resize(int columns, int rows) const;

 private:
  bool Start(const XDisplay& display, int columns, int rows,
             const std::string& script);
  // Starts the sshd of xterm through ssh; the client's command that runs
  // `command` through it, or empty (with error_ set) if it did not start.
  std::string StartSshd(const std::string& command);
  std::string Xdotool(const std::string& arguments) const;

  TerminalKind kind_;
  std::string name_;
  ShellNotes notes_;
  std::string display_;
  pid_t pid_ = -1;
  // The sshd of xterm through ssh.
  pid_t sshd_pid_ = -1;
  std::string window_;
  CellGrid grid_;
  // The window's pixels beyond the cells, kept through a resize.
  int extra_width_ = 0;
  int extra_height_ = 0;
  std::string error_;
  mutable Picture last_shot_;
};

}  // namespace kalendrix::harness
