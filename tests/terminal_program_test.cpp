// The built calculator on real terminals: on a pseudo-terminal of 80x25,
// counting what it sends for typing, for a result and for a refused reply
// key; and in a tmux pane, checking what the user sees.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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
using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// --- The program on a pseudo-terminal.

class PtyProgram {
 public:
  PtyProgram() {
    // The terminal's usual settings, as a shell leaves them.
    int master = -1;
    int slave = -1;
    if (openpty(&master, &slave, nullptr, nullptr, nullptr) == 0) {
      tcgetattr(slave, &before_);
      close(master);
      close(slave);
    }
    winsize size = {};
    size.ws_row = 25;
    size.ws_col = 80;
    pid_ = forkpty(&master_, nullptr, &before_, &size);
    if (pid_ == 0) {
      setenv("TERM", "xterm-256color", 1);
      unsetenv("COLORTERM");
      unsetenv("NO87");
      execl(KALENDRIX_BINARY, "kalendrix", static_cast<char*>(nullptr));
      _exit(127);
    }
  }
  ~PtyProgram() {
    if (pid_ > 0 && !waited_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (master_ >= 0) close(master_);
  }

  bool started() const { return pid_ > 0; }

  // What the program sends until it has been quiet for a while.
  std::string Drain(int quiet_ms = 200) {
    std::string bytes;
    for (;;) {
      pollfd fd = {master_, POLLIN, 0};
      if (poll(&fd, 1, quiet_ms) <= 0) return bytes;
      char buffer[4096];
      const ssize_t n = read(master_, buffer, sizeof buffer);
      if (n <= 0) return bytes;
      bytes.append(buffer, static_cast<std::size_t>(n));
    }
  }

  // Types the keys and returns what the program sends in answer.
  std::string Type(std::string_view keys) {
    if (write(master_, keys.data(), keys.size()) !=
        static_cast<ssize_t>(keys.size())) {
      ADD_FAILURE() << "could not type";
    }
    return Drain();
  }

  int Wait() {
    int status = -1;
    waitpid(pid_, &status, 0);
    waited_ = true;
    return status;
  }

  termios Modes() const {
    termios modes = {};
    tcgetattr(master_, &modes);
    return modes;
  }
  const termios& before() const { return before_; }

 private:
  pid_t pid_ = -1;
  int master_ = -1;
  bool waited_ = false;
  termios before_ = {};
};

bool SameModes(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag &&
         a.c_cflag == b.c_cflag && a.c_lflag == b.c_lflag &&
         std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

bool Contains(const std::string& haystack, std::string_view needle) {
  return haystack.find(needle) != std::string::npos;
}

TEST(TerminalProgramTest, TheDialogueSendsFewBytes) {
  PtyProgram program;
  ASSERT_TRUE(program.started());
  const std::string screen = program.Drain(500);
  ASSERT_TRUE(Contains(screen, "Starting Date")) << screen;

  // Each character typed at the end of the entry: the glyph alone.
  std::size_t most_for_a_key = 0;
  for (const char key : std::string_view("1,31,2000")) {
    const std::string sent = program.Type(std::string_view(&key, 1));
    EXPECT_TRUE(Contains(sent, std::string_view(&key, 1))) << sent;
    most_for_a_key = std::max(most_for_a_key, sent.size());
  }
  EXPECT_LE(most_for_a_key, 4u);

  program.Type("\r");
  program.Type("3,1,2000");
  const std::string result = program.Type("\r");
  EXPECT_TRUE(Contains(result, "Total Time = 30 Days = .082 Years = 720 Hours"))
      << result;
  EXPECT_TRUE(Contains(result, "(N)ext  or  (E)xit  ?")) << result;
  EXPECT_LE(result.size(), 600u) << result;

  const std::string refusal = program.Type("x");
  EXPECT_TRUE(Contains(refusal, "\a")) << refusal;
  EXPECT_TRUE(Contains(refusal, "N OR E ONLY !   Select again ...")) << refusal;
  EXPECT_TRUE(Contains(refusal, "(N)ext  or  (E)xit  ?")) << refusal;
  EXPECT_LE(refusal.size(), 450u) << refusal;

  std::printf("bytes: largest key echo %zu, result %zu, refusal %zu\n",
              most_for_a_key, result.size(), refusal.size());

  const std::string end = program.Type("e");
  EXPECT_TRUE(Contains(end, "\x1b[?25h")) << end;
  EXPECT_TRUE(Contains(end, "\x1b[0m")) << end;
  const int status = program.Wait();
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_TRUE(SameModes(program.Modes(), program.before()));
}

// --- The program in tmux.

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::stringstream in(text);
  std::string line;
  while (std::getline(in, line)) lines.push_back(line);
  return lines;
}

std::string RightTrimmed(std::string text) {
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

// One private tmux server with one 80x25 pane, running the calculator in a
// shell that notes the terminal settings before and after it and its status.
class TmuxPane {
 public:
  explicit TmuxPane(const std::string& environment) {
    static int count = 0;
    socket_ = "kalendrix-program-" + std::to_string(getpid()) + "-" +
              std::to_string(count++);
    // A directory of its own, named like the server.
    dir_ = fs::temp_directory_path() / socket_;
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    const std::string d = dir_.string();
    const std::string script =
        "while [ ! -e " + d + "/go ]; do sleep 0.02; done; stty -g > " + d +
        "/before; " + environment + " " + KALENDRIX_BINARY + "; echo $? > " +
        d + "/status.tmp; stty -g > " + d + "/after; mv " + d + "/status.tmp " +
        d + "/status; exec sleep 600";
    Tmux("-f /dev/null new-session -d -x 80 -y 25 " +
         Quote("sh -c " + Quote(script)));
    // Every byte the program sends, for the cursor shapes.
    Tmux("pipe-pane -o " + Quote("cat > " + d + "/log"));
    std::ofstream(dir_ / "go").put('\n');
  }
  ~TmuxPane() {
    Tmux("kill-server");
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }

  std::string Tmux(const std::string& arguments) const {
    return Shell("tmux -L " + socket_ + " " + arguments + " 2>&1");
  }
  void Keys(const std::string& keys) const {
    Tmux("send-keys -l " + Quote(keys));
  }
  void Enter() const { Tmux("send-keys Enter"); }

  // The 25 rows as shown, blanks at their ends taken off.
  std::vector<std::string> Rows() const {
    std::vector<std::string> rows = Lines(Tmux("capture-pane -p"));
    rows.resize(25);
    for (std::string& row : rows) row = RightTrimmed(row);
    return rows;
  }
  std::string Coloured(bool keep_blanks = false) const {
    return Tmux(keep_blanks ? "capture-pane -p -e -N" : "capture-pane -p -e");
  }
  // The cursor: column and row from 0, and whether it is shown.
  std::string Cursor() const {
    std::string cursor =
        Tmux("display -p '#{cursor_x} #{cursor_y} #{cursor_flag}'");
    while (!cursor.empty() && (cursor.back() == '\n' || cursor.back() == ' ')) {
      cursor.pop_back();
    }
    return cursor;
  }
  std::string Log() const { return ReadFile(dir_ / "log"); }

  // Waits until `done` holds of the rows (at most five seconds).
  template <typename Predicate>
  bool WaitFor(Predicate done) const {
    const Clock::time_point end = Clock::now() + milliseconds(5000);
    while (Clock::now() < end) {
      if (done(Rows())) return true;
      std::this_thread::sleep_for(milliseconds(20));
    }
    return false;
  }
  bool WaitForText(int row, std::string_view text) const {
    return WaitFor([&](const std::vector<std::string>& rows) {
      return rows[static_cast<std::size_t>(row - 1)].find(text) !=
             std::string::npos;
    });
  }
  bool WaitForEnd() const {
    const Clock::time_point end = Clock::now() + milliseconds(5000);
    while (Clock::now() < end) {
      if (fs::exists(dir_ / "status")) return true;
      std::this_thread::sleep_for(milliseconds(20));
    }
    return false;
  }
  std::string File(const char* name) const { return ReadFile(dir_ / name); }

 private:
  std::string socket_;
  fs::path dir_;
};

struct ColourReport {
  std::string faults;  // the first cells not bright white on blue
  std::vector<int> cells_per_row;
};

// Reads capture-pane -e output: every cell it reports must be bright white
// (SGR 97) on blue (SGR 44); blanks may have any foreground.
ColourReport CheckWhiteOnBlue(const std::string& capture) {
  ColourReport report;
  int foreground = 39;
  int background = 49;
  int row = 1;
  for (const std::string& line : Lines(capture)) {
    int cells = 0;
    for (std::size_t i = 0; i < line.size();) {
      if (line[i] == '\x1b' && i + 1 < line.size() && line[i + 1] == '[') {
        const std::size_t end = line.find('m', i);
        std::stringstream parameters(line.substr(i + 2, end - i - 2));
        std::string item;
        while (std::getline(parameters, item, ';')) {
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
      const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : 3;
      ++cells;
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

TEST(TerminalProgramTest, InTmuxTheScreenCursorAndSettingsAreRight) {
  if (!HaveTmux()) GTEST_SKIP() << "tmux is not installed";
  TmuxPane pane("");
  ASSERT_TRUE(pane.WaitForText(12, "Starting Date"))
      << pane.Tmux("capture-pane -p");

  std::vector<std::string> rows = pane.Rows();
  const std::string margin(14, ' ');
  EXPECT_EQ(rows[2], margin + "      ***   KALENDRIX   ***");
  for (const int row : {3, 5, 8}) {
    const std::string& text = rows[static_cast<std::size_t>(row - 1)];
    EXPECT_GT(text.size(), 14u) << "row " << row;
    EXPECT_EQ(text.substr(0, 14), margin) << "row " << row;
  }
  EXPECT_EQ(rows[7].substr(14, 5), "Enter");
  for (const int row : {1, 2, 4, 6, 7, 9, 10, 11, 13, 25}) {
    EXPECT_EQ(rows[static_cast<std::size_t>(row - 1)], "") << "row " << row;
  }
  EXPECT_EQ(CheckWhiteOnBlue(pane.Coloured()).faults, "");

  // Waiting for the date: an underline cursor after the prompt.
  EXPECT_EQ(pane.Cursor(), "33 11 1");
  std::string log = pane.Log();
  EXPECT_TRUE(Contains(log, "\x1b[3 q")) << "an underline cursor";
  // Not hidden: either never, or shown again since.
  const std::size_t visibility = log.rfind("\x1b[?25");
  if (visibility != std::string::npos) {
    EXPECT_EQ(log.substr(visibility, 6), "\x1b[?25h");
  }
  pane.Keys("1,31,2000");
  ASSERT_TRUE(pane.WaitForText(12, "? 1,31,2000"));
  EXPECT_EQ(pane.Cursor(), "42 11 1");

  pane.Enter();
  ASSERT_TRUE(pane.WaitForText(14, "Ending Date"));
  pane.Keys("3,1,2000");
  ASSERT_TRUE(pane.WaitForText(14, "3,1,2000"));
  pane.Enter();
  ASSERT_TRUE(pane.WaitForText(22, "(N)ext  or  (E)xit  ?"));
  const std::vector<std::string> result = pane.Rows();
  EXPECT_EQ(result[11], margin + " 1 / 31 / 2000    --->    3 / 1 / 2000    :");
  EXPECT_EQ(result[13],
            margin + "Total Time = 30 Days = .082 Years = 720 Hours");
  EXPECT_EQ(result[2], rows[2]) << "the title stays";
  // The reply is awaited with the cursor hidden.
  EXPECT_EQ(pane.Cursor().substr(pane.Cursor().size() - 1), "0");
  EXPECT_EQ(CheckWhiteOnBlue(pane.Coloured()).faults, "");

  // A smaller window shows the screen cut to its size; the old size again
  // shows all of it.
  pane.Tmux("resize-window -x 60 -y 20");
  EXPECT_TRUE(pane.WaitFor([&](const std::vector<std::string>& now) {
    return now[11] == RightTrimmed(result[11].substr(0, 60)) &&
           now[2] == result[2] && now[19].empty() == result[19].empty();
  })) << pane.Tmux("capture-pane -p");
  EXPECT_TRUE(Contains(pane.Log(), "\x1b[2J")) << "cleared and drawn again";
  pane.Tmux("resize-window -x 80 -y 25");
  EXPECT_TRUE(pane.WaitFor([&](const std::vector<std::string>& now) {
    return now == result;
  })) << pane.Tmux("capture-pane -p");
  EXPECT_EQ(CheckWhiteOnBlue(pane.Coloured()).faults, "");

  pane.Keys("e");
  ASSERT_TRUE(pane.WaitForEnd());
  EXPECT_EQ(pane.File("status"), "0\n");
  EXPECT_EQ(pane.File("after"), pane.File("before"));
  // The screen still shows the last dialogue.
  const std::vector<std::string> after = pane.Rows();
  EXPECT_EQ(after[11], result[11]);
  EXPECT_EQ(after[21], result[21]);
  log = pane.Log();
  EXPECT_TRUE(Contains(log.substr(log.rfind("\x1b[?25")), "\x1b[?25h"));
  EXPECT_TRUE(Contains(log, "\x1b[0 q")) << "the terminal's own cursor back";
}

// Where erasing does not paint the background (GNU screen) every cell is
// written, and tmux then reports each of the 25 x 80 cells in its colours.
TEST(TerminalProgramTest, WithoutBackgroundEraseEveryCellIsWhiteOnBlue) {
  if (!HaveTmux()) GTEST_SKIP() << "tmux is not installed";
  TmuxPane pane("env -u TMUX TERM=screen");
  ASSERT_TRUE(pane.WaitForText(12, "Starting Date"));
  const ColourReport report = CheckWhiteOnBlue(pane.Coloured(true));
  EXPECT_EQ(report.faults, "");
  ASSERT_EQ(report.cells_per_row.size(), 25u);
  for (std::size_t row = 0; row < 25; ++row) {
    EXPECT_EQ(report.cells_per_row[row], 80) << "row " << row + 1;
  }
}

}  // namespace
