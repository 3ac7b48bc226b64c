// Real terminals for the tests: a pseudo-terminal whose other end is a
// TerminalPlatform made by the test or the built program started on it, and
// a tmux pane that runs the program as a user's window would. The shell
// notes that both the tmux pane and the X terminals (x_terminal.hpp) keep of
// a command's run are kept by ShellNotes.
//
// Every wait polls for the state the test needs and returns as soon as it
// holds; the deadline is generous, so that a loaded machine is slow but
// does not fail. Only checks that nothing more comes wait out a quiet time.
#pragma once

#include <sys/types.h>
#include <termios.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace kalendrix::harness {

using Clock = std::chrono::steady_clock;
using Milliseconds = std::chrono::milliseconds;

// The longest any wait lasts before the test counts the state as not come.
inline constexpr Milliseconds kDeadline{10000};
// Between two looks at a state that cannot be waited for directly.
inline constexpr Milliseconds kPollInterval{5};

// Calls `done` until it returns true or `limit` has passed; whether it did.
template <typename Condition>
bool Eventually(Condition done, Milliseconds limit = kDeadline) {
  const Clock::time_point end = Clock::now() + limit;
  for (;;) {
    if (done()) return true;
    if (Clock::now() >= end) return false;
    std::this_thread::sleep_for(kPollInterval);
  }
}

inline bool Contains(std::string_view haystack, std::string_view needle) {
  return haystack.find(needle) != std::string_view::npos;
}

// The settings that matter to a program: the mode flags and the control
// characters (not the speeds).
bool SameModes(const termios& a, const termios& b);

// What can be read from `fd` now, without waiting: for a pipe, every byte
// written to it so far.
std::string ReadAvailable(int fd);

// A pseudo-terminal of a given size, its settings those of a new terminal.
// The test holds the master end, as a terminal window would: it types keys
// there and reads what the other end writes.
class Pty {
 public:
  Pty(int width = 80, int height = 25);
  // Ends a program that still runs on the terminal; closes both ends.
  ~Pty();
  Pty(const Pty&) = delete;
  Pty& operator=(const Pty&) = delete;

  bool opened() const { return master_ >= 0 || slave_ >= 0; }
  int master() const { return master_; }
  // The program's end: -1 once a program has been started on it.
  int slave() const { return slave_; }
  // The settings as the pty was opened, and as they are now.
  const termios& initial_modes() const { return initial_modes_; }
  termios Modes() const;

  // Changes the size, as a resized window does.
  void Resize(int width, int height);
  // Types `keys`; false when they could not all be written.
  bool Type(std::string_view keys);
  // Typed bytes that wait to be read at the other end.
  int KeysWaiting() const;
  // Closes the master end: the terminal goes away.
  void CloseMaster();

  // Starts `path` with this terminal as its controlling terminal and as its
  // standard input, output and error, in the test's environment with the
  // NAME=value entries of `set` and without the names in `unset`. The test
  // then lets go of the slave end, so that the output ends with the program.
  bool Start(const std::string& path, const std::vector<std::string>& set = {},
             const std::vector<std::string>& unset = {});
  // The same for a shell command (sh -c), whose redirections apply.
  bool StartCommand(const std::string& command,
                    const std::vector<std::string>& set = {},
                    const std::vector<std::string>& unset = {});
  // The started program's process id; -1 before.
  pid_t pid() const { return pid_; }
  // The started program's wait status once it has ended.
  std::optional<int> WaitForExit(Milliseconds limit = kDeadline);

  // --- What the other end writes. Bytes read from the master end wait in a
  // buffer until Take hands them over.

  // Everything the other end has written, for when it has done writing (its
  // call returned, or it has stopped or ended): the test writes a mark
  // through its own slave end behind those bytes and reads up to the mark.
  std::string TakeWritten();
  // Reads until what has arrived holds `text`; false at the deadline.
  bool WaitFor(std::string_view text, Milliseconds limit = kDeadline);
  // Reads until `done` holds of what has arrived; looks again at least
  // every kPollInterval, so that `done` may also look at other state.
  bool ReadUntil(const std::function<bool(const std::string&)>& done,
                 Milliseconds limit = kDeadline);
  // Reads until the started program waits for keys with every typed byte
  // read, and then everything it has written: for the end of an answer whose
  // last bytes the test cannot name. The program draws before each wait, so
  // all of its answer is there by then, however slow the machine. False at
  // the deadline.
  bool ReadUntilWaiting(Milliseconds limit = kDeadline);
  // Reads until every holder of the slave end has closed it.
  bool ReadToEnd(Milliseconds limit = kDeadline);
  // The bytes arrived and not yet taken.
  std::string Take();

 private:
  // Reads what is there, waiting at most `wait` for something to come;
  // false when nothing came or the other end is closed.
  bool ReadSome(Milliseconds wait);
  bool Launch(const std::string& path, std::vector<std::string> arguments,
              const std::vector<std::string>& set,
              const std::vector<std::string>& unset);

  // The started program is blocked in poll with nothing typed unread.
  bool ProgramWaits() const;

  int master_ = -1;
  int slave_ = -1;
  std::string slave_name_;
  pid_t pid_ = -1;
  bool ended_ = false;
  termios initial_modes_{};
  std::string arrived_;
  int marks_ = 0;
};

// A directory of its own in which a shell notes what a command did to the
// terminal: `stty -g` before and after it, and its exit status once it has
// ended. The directory goes with the object.
class ShellNotes {
 public:
  explicit ShellNotes(const std::string& name);
  ~ShellNotes();
  ShellNotes(const ShellNotes&) = delete;
  ShellNotes& operator=(const ShellNotes&) = delete;

  const std::filesystem::path& dir() const { return dir_; }
  // `name` in the directory, quoted for the shell.
  std::string Path(const std::string& name) const;
  // Shell commands that run `command` between the two notes of the
  // settings and note its status; "status" appears only once all is noted.
  std::string Around(const std::string& command) const;

  // The notes: "before", "after" (stty -g) and "status".
  std::string File(const std::string& name) const;
  bool Ended() const;
  // The command's exit status once it has ended.
  std::optional<int> WaitForEnd(Milliseconds limit = kDeadline) const;
  // The settings after the command are those before it.
  bool SettingsGivenBack() const;

 private:
  std::filesystem::path dir_;
};

// A tmux server of its own (its own socket name, so that tests can run at
// once) with one pane, which runs a command inside a shell that notes the
// terminal settings before and after it and its exit status. Every byte the
// command sends to the pane is logged, from its very start.
class TmuxPane {
 public:
  TmuxPane(int width, int height, const std::string& command);
  ~TmuxPane();
  TmuxPane(const TmuxPane&) = delete;
  TmuxPane& operator=(const TmuxPane&) = delete;

  // A tmux command on this server: what it prints, errors included.
  std::string Tmux(const std::string& arguments) const;
  // Keys by their tmux names ("Enter", "C-c", "Left Left").
  void Keys(const std::string& keys) const;
  // Text typed as it is.
  void Type(const std::string& text) const;
  void Resize(int width, int height) const;

  // The screen as shown, as text; `Coloured` with the colours as escape
  // sequences, with the blanks at row ends too if `whole_rows`.
  std::string Screen() const;
  std::string Coloured(bool whole_rows = false) const;
  // The rows, at least as many as the pane had at the start, their blanks
  // at the end removed; `Row` counts from 1 and is empty past the end.
  std::vector<std::string> Rows() const;
  std::string Row(int row) const;
  // A tmux format on the pane ("#{cursor_x}"), without the line end.
  std::string Display(const std::string& format) const;
  // Every byte the command has sent.
  std::string Output() const;
  // The process id of the child of the pane's shell called `name`; 0 if
  // there is none.
  int ChildPid(std::string_view name) const;

  bool WaitForText(std::string_view text, Milliseconds limit = kDeadline) const;
  bool WaitForRow(int row, std::string_view text) const;
  bool WaitForRowContaining(int row, std::string_view text) const;
  // Waits until the command has sent `text` (the log lags behind the
  // screen a little).
  bool WaitForOutput(std::string_view text) const;
  // Waits until the command has sent nothing for `quiet`.
  bool WaitForQuiet(Milliseconds quiet) const;
  template <typename Condition>
  bool WaitForRows(Condition done) const {
    return Eventually([&] { return done(Rows()); });
  }
  // The command's exit status once it has ended.
  std::optional<int> WaitForEnd(Milliseconds limit = kDeadline) const {
    return notes_.WaitForEnd(limit);
  }
  bool Ended() const { return notes_.Ended(); }

  // The shell's notes: "before", "after" (stty -g) and "status".
  std::string File(const std::string& name) const { return notes_.File(name); }
  // The settings after the command are those before it.
  bool SettingsGivenBack() const { return notes_.SettingsGivenBack(); }

 private:
  std::string name_;
  ShellNotes notes_;
  int height_;
};

// What `capture-pane -e` shows of the colours: every cell must be bright
// white (SGR 97) on blue (SGR 44); blanks may have any foreground.
struct ColourReport {
  std::string faults;  // the first cells that are not, empty if none
  std::vector<int> cells_per_row;
};
ColourReport CheckWhiteOnBlue(const std::string& capture);

}  // namespace kalendrix::harness
