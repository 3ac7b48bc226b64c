// The built calculator in terminals that run inside a tmux pane, as users
// nest them: GNU screen inside tmux (TMUX inherited), tmux inside tmux, and
// Emacs's ansi-term. Read back with capture-pane, colours included.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/shell_helpers.hpp"
#include "tests/support/terminal_harness.hpp"

namespace {

namespace harness = kalendrix::harness;
using harness::TmuxPane;
using kalendrix::shell::Quote;
using kalendrix::shell::Shell;

std::string From(int column, const std::string& text) {
  return std::string(static_cast<std::size_t>(column - 1), ' ') + text;
}

// A multiplexer or Emacs run in a pane: its own session name and files,
// stopped with the test however it ends.
class Inner {
 public:
  enum class Kind { kTmux, kScreen, kEmacs };

  explicit Inner(Kind kind) : kind_(kind) {
    static int count = 0;
    name_ = "kalendrix-inner-" + std::to_string(getpid()) + "-" +
            std::to_string(++count);
    if (kind_ == Kind::kTmux) std::ofstream(Conf()) << "set -g status off\n";
    if (kind_ == Kind::kScreen) {
      std::ofstream(Conf()) << "startup_message off\nvbell off\n";
    }
  }
  ~Inner() {
    if (kind_ == Kind::kTmux) {
      // The server's socket stays unless removed.
      const std::string socket = Shell(
          "tmux -L " + name_ + " display-message -p '#{socket_path}' 2>&1");
      Shell("tmux -L " + name_ + " kill-server >/dev/null 2>&1");
      if (socket.starts_with("/")) {
        std::remove(socket.substr(0, socket.find('\n')).c_str());
      }
    } else if (kind_ == Kind::kScreen) {
      Shell("screen -S " + name_ + " -X quit >/dev/null 2>&1");
    }
    std::remove(Conf().c_str());
  }
  Inner(const Inner&) = delete;
  Inner& operator=(const Inner&) = delete;

  // The program that the tests of this kind need; empty when it is there.
  std::string Missing() const {
    const char* program = kind_ == Kind::kTmux     ? "tmux"
                          : kind_ == Kind::kScreen ? "screen"
                                                   : "emacs";
    const char* package = kind_ == Kind::kEmacs ? "emacs-nox" : program;
    if (!Shell(std::string("command -v ") + program).empty()) return "";
    return std::string(package) + " (apt-get install --no-install-recommends " +
           package + "; or leave these tests out with ctest -LE terminals)";
  }

  // The command that runs `command` inside. GNU screen keeps the outer
  // pane's TMUX, as a user's does; a tmux inside tmux needs it gone. Emacs
  // runs it in ansi-term, alone in its frame.
  std::string Run(const std::string& command) const {
    switch (kind_) {
      case Kind::kTmux:
        return "env -u TMUX tmux -L " + name_ + " -f " + Quote(Conf()) +
               " new-session " + Quote(command);
      case Kind::kScreen:
        return "screen -S " + name_ + " -c " + Quote(Conf()) + " " + command;
      case Kind::kEmacs:
        return "emacs -nw -Q --eval " + Quote("(progn (ansi-term \"" + command +
                                              "\") (delete-other-windows))");
    }
    return command;
  }

 private:
  std::string Conf() const { return ::testing::TempDir() + name_ + ".conf"; }

  Kind kind_;
  std::string name_;
};

// The cells of a `capture-pane -e -N` row that are not on blue (SGR 44),
// in the first `columns`; "" when all are.
std::string CellsOffBlue(const std::string& row, int columns) {
  std::string off;
  bool blue = false;
  int column = 0;
  for (std::size_t i = 0; i < row.size() && column < columns;) {
    if (row[i] == '\x1b' && i + 1 < row.size() && row[i + 1] == '[') {
      const std::size_t end = row.find('m', i);
      if (end == std::string::npos) break;
      const std::string sgr = row.substr(i + 2, end - i - 2);
      std::size_t start = 0;
      while (start <= sgr.size()) {
        const std::size_t semicolon = sgr.find(';', start);
        const std::string n = sgr.substr(start, semicolon - start);
        if (n == "44") blue = true;
        if (n == "0" || n == "49" || n.empty() ||
            (n.size() == 2 && n[0] == '4' && n != "44")) {
          blue = false;
        }
        if (n == "48") {
          blue = false;
          break;
        }
        if (semicolon == std::string::npos) break;
        start = semicolon + 1;
      }
      i = end + 1;
      continue;
    }
    // One cell per character: the program's text is ASCII here.
    if ((static_cast<unsigned char>(row[i]) & 0xC0) != 0x80) {
      ++column;
      if (!blue) off += std::to_string(column) + " ";
    }
    ++i;
  }
  if (column < columns) off += "only " + std::to_string(column) + " cells";
  return off;
}

// Every cell of the first `rows` rows and `columns` columns is on blue.
std::string RowsOffBlue(const TmuxPane& pane, int first_row, int rows,
                        int columns) {
  const std::string capture = pane.Coloured(true);
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < capture.size()) {
    const std::size_t end = capture.find('\n', start);
    lines.push_back(capture.substr(start, end - start));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  std::string faults;
  for (int row = first_row; row < first_row + rows; ++row) {
    const std::string off =
        row - 1 < static_cast<int>(lines.size())
            ? CellsOffBlue(lines[static_cast<std::size_t>(row - 1)], columns)
            : "missing";
    if (!off.empty()) {
      faults += "row " + std::to_string(row) + ": " + off + "\n";
    }
  }
  return faults;
}

class NestedTerminal : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!kalendrix::shell::HaveTmux()) {
      FAIL() << "the nested-terminal tests need tmux";
    }
  }
};

// Esc and a key typed right after it reach the program in one read through
// a multiplexer, which holds the Esc until the next key: the line is
// cleared and the key typed.
TEST_F(NestedTerminal, EscThenAKeyThroughTmuxInsideTmux) {
  const Inner inner(Inner::Kind::kTmux);
  TmuxPane pane(80, 25, inner.Run(KALENDRIX_BINARY));
  ASSERT_TRUE(pane.WaitForText("Starting Date :  ?")) << pane.Screen();
  pane.Type("1,3");
  ASSERT_TRUE(pane.WaitForRow(12, From(15, "Starting Date :  ? 1,3")))
      << pane.Screen();
  pane.Keys("Escape 5");
  EXPECT_TRUE(pane.WaitForRow(12, From(15, "Starting Date :  ? 5")))
      << pane.Screen();
}

// GNU screen inside tmux, TMUX inherited: screen erases in the default
// colours, so every cell of the dialogue's rows is written, and tmux shows
// each on blue.
TEST_F(NestedTerminal, GnuScreenInsideTmuxHasEveryCellBlue) {
  const Inner inner(Inner::Kind::kScreen);
  ASSERT_EQ(inner.Missing(), "");
  TmuxPane pane(80, 25, inner.Run(KALENDRIX_BINARY));
  ASSERT_TRUE(pane.WaitForText("Starting Date :  ?")) << pane.Screen();
  pane.Type("1,31,2000");
  pane.Keys("Enter");
  pane.Type("3,1,2000");
  pane.Keys("Enter");
  ASSERT_TRUE(pane.WaitForText("(N)ext  or  (E)xit  ?")) << pane.Screen();
  const harness::ColourReport report =
      harness::CheckWhiteOnBlue(pane.Coloured(true));
  EXPECT_EQ(report.faults, "");
  ASSERT_EQ(report.cells_per_row.size(), 25u);
  for (std::size_t row = 0; row < 25; ++row) {
    EXPECT_EQ(report.cells_per_row[row], 80) << "row " << row + 1;
  }
}

// Emacs's ansi-term (TERM=eterm-color) knows neither erase in the
// background colour nor ECH, CHA or VPA: the dialogue is blue everywhere,
// typed text lands behind the prompt, and a new computation leaves nothing
// of the last one.
TEST_F(NestedTerminal, EmacsAnsiTermShowsTheDialogueWhole) {
  const Inner inner(Inner::Kind::kEmacs);
  ASSERT_EQ(inner.Missing(), "");
  // Emacs takes its menu bar's row and its mode line's and echo area's:
  // the terminal window is 99x27, the program's screen its top 25 rows
  // (rows 2 to 26 of the pane).
  TmuxPane pane(100, 30, inner.Run(KALENDRIX_BINARY));
  const auto row_is = [&](int row, const std::string& text) {
    return pane.WaitForRow(row + 1, text);
  };
  ASSERT_TRUE(row_is(12, From(15, "Starting Date :  ?"))) << pane.Screen();
  EXPECT_EQ(RowsOffBlue(pane, 2, 25, 99), "") << pane.Coloured(true);
  pane.Type("1,31,2000");
  ASSERT_TRUE(row_is(12, From(15, "Starting Date :  ? 1,31,2000")))
      << pane.Screen();
  pane.Keys("Enter");
  pane.Type("3,1,2000");
  pane.Keys("Enter");
  ASSERT_TRUE(row_is(22, From(15, "(N)ext  or  (E)xit  ?"))) << pane.Screen();
  EXPECT_EQ(pane.Row(15),
            From(15, "Total Time = 30 Days = .082 Years = 720 Hours"));
  EXPECT_EQ(RowsOffBlue(pane, 2, 25, 99), "") << pane.Coloured(true);

  pane.Type("n");
  ASSERT_TRUE(row_is(12, From(15, "Starting Date :  ?"))) << pane.Screen();
  pane.Type("1,1,2000");
  ASSERT_TRUE(row_is(12, From(15, "Starting Date :  ? 1,1,2000")))
      << pane.Screen();
  const std::vector<std::string> rows = pane.Rows();
  for (int row = 13; row <= 25; ++row) {
    EXPECT_EQ(rows[static_cast<std::size_t>(row)], "")
        << "row " << row << " keeps text of the last computation";
  }
  EXPECT_EQ(RowsOffBlue(pane, 2, 25, 99), "") << pane.Coloured(true);
}

}  // namespace
