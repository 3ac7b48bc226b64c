/*
 * Runs programs on a terminal and lets a test type at them, wait for output and judge the result.
 * Pty holds both ends of a pseudo-terminal: it forks the program onto the slave end, and its reads
 * gather output in arrived_, which the waits search and Take empties. TmuxPane runs a command in a
 * tmux server of its own and reads the drawn screen, while ShellNotes keeps that command's
 * terminal settings, exit status and logged output as files. Waits poll until a deadline and
 * report failure by their return value, so callers must check it.
 */
#include "tests/support/terminal_harness.hpp"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <fstream>
#include <sstream>

#include "tests/support/shell_helpers.hpp"

namespace kalendrix::harness {

namespace fs = std::filesystem;
using shell::Quote;
using shell::ReadFile;
using shell::Shell;

namespace {

// Blank lines are kept, so an index into the result is a screen row: "a\n\nb\n" gives three lines,
// the final newline adding none.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::stringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::string RightTrimmed(std::string text) {
  while (!text.empty() && (text.back() == ' ' || text.back() == '\n')) {
    text.pop_back();
  }
  return text;
}

// Never negative, because poll takes a negative timeout as waiting without end. Part milliseconds
// are cut off: 0.4 ms left gives 0.
int MillisecondsLeft(Clock::time_point end) {
  const auto left =
      std::chrono::duration_cast<Milliseconds>(end - Clock::now()).count();
  return left > 0 ? static_cast<int>(left) : 0;
}

}  // namespace

// Compares field by field, since a memcmp of the whole structure would also take in padding, which
// may differ between equal settings.
bool SameModes(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag &&
         a.c_cflag == b.c_cflag && a.c_lflag == b.c_lflag &&
         std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

// Never blocks: the zero timeout makes poll report only what is there already. A hang-up without
// data, or a failed read, ends the loop with the bytes got so far.
std::string ReadAvailable(int fd) {
  std::string bytes;
  for (;;) {
    pollfd ready = {fd, POLLIN, 0};
    if (poll(&ready, 1, 0) <= 0 || (ready.revents & POLLIN) == 0) break;
    char buffer[4096];
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n <= 0) break;
    bytes.append(buffer, static_cast<std::size_t>(n));
  }
  return bytes;
}

// --- Pty.

Pty::Pty(int width, int height) {
  winsize size = {};
  size.ws_col = static_cast<unsigned short>(width);
  size.ws_row = static_cast<unsigned short>(height);
  if (openpty(&master_, &slave_, nullptr, nullptr, &size) != 0) {
    // Both ends at -1 tell the destructor that there is nothing to close.
    master_ = slave_ = -1;
    return;
  }
  // Neither end leaks into programs the tests start otherwise (tmux, sh).
  fcntl(master_, F_SETFD, FD_CLOEXEC);
  fcntl(slave_, F_SETFD, FD_CLOEXEC);
  // Taken before any program runs on the terminal, so it is the state to compare with after one
  // has ended.
  tcgetattr(slave_, &initial_modes_);
  char name[128];
  if (ptsname_r(master_, name, sizeof name) == 0) slave_name_ = name;
}

Pty::~Pty() {
  // A process already reaped must not be killed, as its number may by then belong to another. The
  // waitpid after the kill keeps a zombie from staying behind.
  if (pid_ > 0 && !ended_) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  if (master_ >= 0) close(master_);
  if (slave_ >= 0) close(slave_);
}

termios Pty::Modes() const {
  termios modes = {};
  // Launch closes the slave end here; from then on the master is asked, which on Linux answers
  // with the same terminal's settings.
  tcgetattr(slave_ >= 0 ? slave_ : master_, &modes);
  return modes;
}

void Pty::Resize(int width, int height) {
  winsize size = {};
  size.ws_col = static_cast<unsigned short>(width);
  size.ws_row = static_cast<unsigned short>(height);
  ioctl(master_, TIOCSWINSZ, &size);
}

bool Pty::Type(std::string_view keys) {
  // A partial write counts as failure, so true means that the terminal took every byte.
  return write(master_, keys.data(), keys.size()) ==
         static_cast<ssize_t>(keys.size());
}

int Pty::KeysWaiting() const {
  int count = 0;
  if (ioctl(slave_, FIONREAD, &count) != 0) return 0;
  return count;
}

void Pty::CloseMaster() {
  if (master_ >= 0) close(master_);
  // Marks the end as closed, so that a second call or the destructor does not close a descriptor
  // number that may have been reused.
  master_ = -1;
}

bool Pty::Start(const std::string& path, const std::vector<std::string>& set,
                const std::vector<std::string>& unset) {
  // The program sees only its file name as argv[0]: "/build/tool" is run as "tool". The path goes
  // to execve as it is, with no search of PATH.
  return Launch(path, {fs::path(path).filename().string()}, set, unset);
}

bool Pty::StartCommand(const std::string& command,
                       const std::vector<std::string>& set,
                       const std::vector<std::string>& unset) {
  return Launch("/bin/sh", {"sh", "-c", command}, set, unset);
}

bool Pty::Launch(const std::string& path, std::vector<std::string> arguments,
                 const std::vector<std::string>& set,
                 const std::vector<std::string>& unset) {
  // The environment is made before the fork: the child only calls what is
  // safe between a fork and an exec.
  std::vector<std::string> environment;
  // Inherited entries named in `unset` or `set` are dropped, so a value from `set` replaces the
  // old one instead of standing beside it: with "TERM=linux" in `set`, an inherited "TERM=xterm"
  // goes and the new entry is appended below.
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string_view text(*entry);
    const std::string_view name = text.substr(0, text.find('='));
    bool keep = true;
    for (const std::string& removed : unset) keep = keep && name != removed;
    for (const std::string& added : set) {
      keep = keep && name != std::string_view(added).substr(0, added.find('='));
    }
    if (keep) environment.emplace_back(text);
  }
  environment.insert(environment.end(), set.begin(), set.end());
  // The pointers lead into the strings of `environment` and `arguments`, so neither vector may
  // change between here and the execve. Both arrays must end in a null pointer.
  std::vector<char*> envp;
  for (std::string& entry : environment) envp.push_back(entry.data());
  envp.push_back(nullptr);
  std::vector<char*> argv;
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);

  pid_ = fork();
  if (pid_ == 0) {
    // Only a session leader without a controlling terminal can take one, so setsid has to come
    // before TIOCSCTTY.
    setsid();
    ioctl(slave_, TIOCSCTTY, 0);
    // The copies made by dup2 do not inherit FD_CLOEXEC, so the standard streams outlive the
    // execve while the original descriptors close.
    dup2(slave_, STDIN_FILENO);
    dup2(slave_, STDOUT_FILENO);
    dup2(slave_, STDERR_FILENO);
    execve(path.c_str(), argv.data(), envp.data());
    // Reached only when execve fails. _exit skips the exit handlers and stream buffers copied from
    // the test process; 127 is also the shell's status for a command not found.
    _exit(127);
  }
  if (pid_ < 0) return false;
  // While the test held a slave end, the master would never report the end of output after the
  // program exits, and ReadToEnd would run to its limit.
  close(slave_);
  slave_ = -1;
  return true;
}

std::optional<int> Pty::WaitForExit(Milliseconds limit) {
  if (pid_ <= 0) return std::nullopt;
  int status = 0;
  if (!ended_) {
    // Reaping the process sets ended_, which keeps the destructor from signalling it. The status
    // is waitpid's raw one: an exit code of 3 is 768, to be taken apart with WIFEXITED and
    // WEXITSTATUS.
    ended_ = Eventually([&] { return waitpid(pid_, &status, WNOHANG) == pid_; },
                        limit);
  }
  if (!ended_) return std::nullopt;
  return status;
}

// False means that nothing was added to arrived_, whether by timeout or by a failed read.
bool Pty::ReadSome(Milliseconds wait) {
  pollfd ready = {master_, POLLIN, 0};
  if (poll(&ready, 1, static_cast<int>(wait.count())) <= 0) return false;
  char buffer[4096];
  const ssize_t n = read(master_, buffer, sizeof buffer);
  if (n <= 0) {
    // Every slave end is closed (the read fails with EIO): from now on the
    // master is always readable, so the callers stop at their deadline.
    return false;
  }
  arrived_.append(buffer, static_cast<std::size_t>(n));
  return true;
}

std::string Pty::TakeWritten() {
  // The mark needs the slave end, which the test holds only until a program is launched;
  // afterwards this is a plain Take.
  if (slave_ < 0) return Take();
  // Terminal output keeps its order, so once the mark has arrived, all that was written before it
  // has too. The number makes each mark new, so one that came too late for an earlier call is not
  // mistaken for this one.
  const std::string mark = "{harness mark " + std::to_string(++marks_) + "}";
  if (write(slave_, mark.data(), mark.size()) !=
      static_cast<ssize_t>(mark.size())) {
    return Take();
  }
  WaitFor(mark);
  const std::size_t at = arrived_.find(mark);
  if (at == std::string::npos) return Take();
  std::string written = arrived_.substr(0, at);
  // Bytes behind the mark stay for the next reader.
  arrived_.erase(0, at + mark.size());
  return written;
}

// Looks through everything not yet taken, so text that arrived before the call matches at once.
// Call Take first to wait for a fresh occurrence.
bool Pty::WaitFor(std::string_view text, Milliseconds limit) {
  return ReadUntil(
      [text](const std::string& arrived) { return Contains(arrived, text); },
      limit);
}

bool Pty::ReadUntil(const std::function<bool(const std::string&)>& done,
                    Milliseconds limit) {
  const Clock::time_point end = Clock::now() + limit;
  for (;;) {
    // Tested before the deadline, so a limit of zero still judges what has arrived, and bytes from
    // the last read are not missed.
    if (done(arrived_)) return true;
    if (Clock::now() >= end) return false;
    if (!ReadSome(
            std::min(kPollInterval, Milliseconds(MillisecondsLeft(end))))) {
      // After a hang-up ReadSome returns at once, and without this pause the loop would spin until
      // the deadline.
      std::this_thread::sleep_for(Milliseconds(1));
    }
  }
}

// True when the program is blocked in poll with no typed byte left unread, which means it has
// dealt with its input and wants more.
bool Pty::ProgramWaits() const {
  std::ifstream call("/proc/" + std::to_string(pid_) + "/syscall");
  long number = -1;
  // For a process that is running, the file holds the word "running" instead of a call number, so
  // the extraction fails.
  if (!(call >> number)) return false;
#ifdef SYS_poll
  const bool polls = number == SYS_poll || number == SYS_ppoll;
#else
  const bool polls = number == SYS_ppoll;
#endif
  if (!polls) return false;
  // The typed bytes wait at the program's end, which the test has let go
  // of: a descriptor of its own only counts them.
  const int slave = open(slave_name_.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (slave < 0) return false;
  int unread = 0;
  const bool counted = ioctl(slave, FIONREAD, &unread) == 0;
  close(slave);
  return counted && unread == 0;
}

bool Pty::ReadUntilWaiting(Milliseconds limit) {
  const bool waits =
      ReadUntil([this](const std::string&) { return ProgramWaits(); }, limit);
  // The condition is tested before each read, so output written just ahead of the program's wait
  // may still lie in the master.
  arrived_ += ReadAvailable(master_);
  return waits;
}

bool Pty::ReadToEnd(Milliseconds limit) {
  const Clock::time_point end = Clock::now() + limit;
  while (Clock::now() < end) {
    pollfd ready = {master_, POLLIN, 0};
    if (poll(&ready, 1, MillisecondsLeft(end)) <= 0) return false;
    char buffer[4096];
    const ssize_t n = read(master_, buffer, sizeof buffer);
    // With the slave ends all closed, the failing read is the end being waited for; false is left
    // for running out of time.
    if (n <= 0) return true;
    arrived_.append(buffer, static_cast<std::size_t>(n));
  }
  return false;
}

std::string Pty::Take() {
  std::string taken;
  taken.swap(arrived_);
  return taken;
}

// --- ShellNotes.

ShellNotes::ShellNotes(const std::string& name)
    : dir_(fs::temp_directory_path() / name) {
  std::error_code ignored;
  // Notes left by an earlier run would otherwise make Ended true at once.
  fs::remove_all(dir_, ignored);
  fs::create_directories(dir_);
}

ShellNotes::~ShellNotes() {
  std::error_code ignored;
  fs::remove_all(dir_, ignored);
}

std::string ShellNotes::Path(const std::string& name) const {
  return Quote((dir_ / name).string());
}

std::string ShellNotes::Around(const std::string& command) const {
  // The status is written under a temporary name and renamed last. Once "status" exists it is
  // therefore complete, and "after" has been written as well. The echo must directly follow the
  // command, or $? would be that of another.
  return "stty -g > " + Path("before") + "; " + command + "; echo $? > " +
         Path("status.tmp") + "; stty -g > " + Path("after") + "; mv " +
         Path("status.tmp") + " " + Path("status");
}

std::string ShellNotes::File(const std::string& name) const {
  return ReadFile(dir_ / name);
}

bool ShellNotes::Ended() const { return fs::exists(dir_ / "status"); }

std::optional<int> ShellNotes::WaitForEnd(Milliseconds limit) const {
  if (!Eventually([&] { return Ended(); }, limit)) return std::nullopt;
  return std::stoi(File("status"));
}

bool ShellNotes::SettingsGivenBack() const {
  const std::string before = File("before");
  // Two empty files, as when stty failed both times, would compare equal, so an empty "before"
  // counts as not given back.
  return !before.empty() && before == File("after");
}

// --- TmuxPane.

namespace {

// The process number separates test processes running at once, the counter the panes within one.
std::string NewTmuxName() {
  static int count = 0;
  return "kalendrix-" + std::to_string(getpid()) + "-" +
         std::to_string(++count);
}

}  // namespace

TmuxPane::TmuxPane(int width, int height, const std::string& command)
    : name_(NewTmuxName()), notes_(name_), height_(height) {
  const std::string go = name_ + "-go";
  // The shell starts the command once the pane's output is logged. After
  // it, `sleep` keeps the pane open for the screen to be read until the
  // server is killed; a server left by a crashed test goes with it.
  const std::string script = "tmux -L " + name_ + " wait-for " + go + "; " +
                             notes_.Around(command) + "; exec sleep 600";
  // A server left under this name by a crashed earlier process would
  // otherwise take the new session in.
  Tmux("kill-server");
  // The inner quoting makes the script one word for `sh -c`, the outer one makes that whole
  // command a single argument to tmux. The empty configuration keeps the user's own settings out.
  Tmux("-f /dev/null new-session -d -x " + std::to_string(width) + " -y " +
       std::to_string(height) + " " + Quote("sh -c " + Quote(script)));
  Tmux("pipe-pane -o " + Quote("cat > " + notes_.Path("output")));
  // Sent only after pipe-pane, so that the log holds the command's output from its first byte.
  Tmux("wait-for -S " + go);
}

TmuxPane::~TmuxPane() { Tmux("kill-server"); }

std::string TmuxPane::Tmux(const std::string& arguments) const {
  // Error messages are returned along with the output, so a failed tmux command shows up in the
  // text a test compares.
  return Shell("tmux -L " + name_ + " " + arguments + " 2>&1");
}

void TmuxPane::Keys(const std::string& keys) const {
  // Left unquoted so that the shell splits several key names: "F1 Enter" is two keys. Type sends
  // its text literally instead, "Enter" being five letters.
  Tmux("send-keys " + keys);
}

void TmuxPane::Type(const std::string& text) const {
  Tmux("send-keys -l " + Quote(text));
}

void TmuxPane::Resize(int width, int height) const {
  Tmux("resize-window -x " + std::to_string(width) + " -y " +
       std::to_string(height));
}

std::string TmuxPane::Screen() const { return Tmux("capture-pane -p"); }

std::string TmuxPane::Coloured(bool whole_rows) const {
  return Tmux(whole_rows ? "capture-pane -p -e -N" : "capture-pane -p -e");
}

std::vector<std::string> TmuxPane::Rows() const {
  std::vector<std::string> rows = Lines(Screen());
  // Pads a short capture with empty rows, so that each row of the pane can be indexed.
  if (rows.size() < static_cast<std::size_t>(height_)) {
    rows.resize(static_cast<std::size_t>(height_));
  }
  for (std::string& row : rows) row = RightTrimmed(row);
  return rows;
}

std::string TmuxPane::Row(int row) const {
  const std::vector<std::string> rows = Rows();
  return row >= 1 && row <= static_cast<int>(rows.size())
             ? rows[static_cast<std::size_t>(row - 1)]
             : "";
}

// Trailing newlines are stripped, which ChildPid relies on when it compares the process number as
// text.
std::string TmuxPane::Display(const std::string& format) const {
  std::string value = Tmux("display -p " + Quote(format));
  while (!value.empty() && value.back() == '\n') value.pop_back();
  return value;
}

std::string TmuxPane::Output() const { return notes_.File("output"); }

int TmuxPane::ChildPid(std::string_view name) const {
  const std::string shell = Display("#{pane_pid}");
  const std::string wanted = "(" + std::string(name) + ")";
  for (const auto& entry : fs::directory_iterator("/proc")) {
    // pid (name) state ppid ...
    const std::string stat = ReadFile(entry.path() / "stat");
    // The name may itself hold parentheses or blanks, so the fields are counted from the last ')'.
    // Entries of /proc that are no process give an empty text and are passed over.
    const std::size_t name_end = stat.rfind(')');
    if (name_end == std::string::npos || !Contains(stat, wanted)) continue;
    std::stringstream rest(stat.substr(name_end + 1));
    std::string state, parent;
    rest >> state >> parent;
    if (parent == shell) return std::stoi(entry.path().filename().string());
  }
  return 0;
}

bool TmuxPane::WaitForText(std::string_view text, Milliseconds limit) const {
  return Eventually([&] { return Contains(Screen(), text); }, limit);
}

// The row is compared without its trailing blanks, so a `text` that ends in a blank never matches.
bool TmuxPane::WaitForRow(int row, std::string_view text) const {
  return Eventually([&] { return Row(row) == text; });
}

bool TmuxPane::WaitForRowContaining(int row, std::string_view text) const {
  return Eventually([&] { return Contains(Row(row), text); });
}

bool TmuxPane::WaitForOutput(std::string_view text) const {
  return Eventually([&] { return Contains(Output(), text); });
}

// Any growth of the log starts the quiet time afresh: with 200 ms asked for and output at 150 ms,
// success comes at 350 ms at the earliest.
bool TmuxPane::WaitForQuiet(Milliseconds quiet) const {
  std::size_t size = Output().size();
  Clock::time_point since = Clock::now();
  return Eventually([&] {
    const std::size_t now = Output().size();
    if (now != size) {
      size = now;
      since = Clock::now();
    }
    return Clock::now() - since >= quiet;
  });
}

ColourReport CheckWhiteOnBlue(const std::string& capture) {
  ColourReport report;
  // 39 and 49 are the default colours. They are set outside the row loop because a colour stays in
  // force across line ends until another sequence changes it.
  int foreground = 39;
  int background = 49;
  int row = 1;
  for (const std::string& line : Lines(capture)) {
    int cells = 0;
    for (std::size_t i = 0; i < line.size();) {
      if (line[i] == '\x1b' && i + 1 < line.size() && line[i + 1] == '[') {
        const std::size_t end = line.find('m', i);
        if (end == std::string::npos) break;
        // For "\x1b[97;44mA" the parameters are "97;44", giving bright white on blue; the sequence
        // takes no cell, and "A" is then cell 1.
        std::stringstream parameters(line.substr(i + 2, end - i - 2));
        for (std::string item; std::getline(parameters, item, ';');) {
          const int n = item.empty() ? 0 : std::stoi(item);
          if (n == 0) {
            foreground = 39;
            background = 49;
          } else if ((n >= 30 && n <= 39) || (n >= 90 && n <= 97)) {
            foreground = n;
          } else if ((n >= 40 && n <= 49) || (n >= 100 && n <= 107)) {
            background = n;
          }
        }
        i = end + 1;
        continue;
      }
      const auto lead = static_cast<unsigned char>(line[i]);
      // The lead byte of a UTF-8 character gives its length, so a box-drawing character of three
      // bytes counts as one cell and the column reported is that of the screen.
      const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : 3;
      ++cells;
      // A blank needs only the blue background, since its foreground cannot be seen. The length
      // check stops the report from growing over a wholly wrong screen, while the cells are still
      // counted.
      if ((background != 44 || (line[i] != ' ' && foreground != 97)) &&
          report.faults.size() < 200) {
        report.faults += "row " + std::to_string(row) + " column " +
                         std::to_string(cells) + " fg " +
                         std::to_string(foreground) + " bg " +
                         std::to_string(background) + "; ";
      }
      i += length;
    }
    report.cells_per_row.push_back(cells);
    ++row;
  }
  return report;
}

}  // namespace kalendrix::harness
