// The built calculator in real terminal emulators under X: xterm, urxvt,
// alacritty, kitty, st, mlterm, xfce4-terminal (VTE), Eterm and qterminal,
// tmux and GNU screen inside an xterm, and xterm through ssh, each in a
// window on an Xvfb display of its own. Keys are typed with xdotool and the
// window is read back from screenshots, cell by cell: the colours, where
// text is drawn, and the cursor's shape.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "app/run.hpp"
#include "tests/support/memory_platform.hpp"
#include "tests/support/x_terminal.hpp"

namespace kalendrix {
namespace {

using harness::CellGrid;
using harness::InkPattern;
using harness::Milliseconds;
using harness::Picture;
using harness::Rgb;
using harness::TerminalKind;
using harness::XDisplay;
using harness::XTerminal;

using namespace std::chrono_literals;

// How far a pixel may be from a colour and still be it; the terminals draw
// the font without smoothing, so only exact colours are expected.
constexpr int kTolerance = 24;
constexpr Rgb kWhite{0xFF, 0xFF, 0xFF};

// The blue the dialogue is drawn on in each terminal. xterm is told to draw
// the exact colours (COLORTERM=truecolor), alacritty and kitty say so
// themselves; rxvt, and tmux and GNU screen inside the xterm, show the
// 16 colours of their palette.
Rgb DialogueBlue(TerminalKind kind) {
  switch (kind) {
    case TerminalKind::kXterm:
    case TerminalKind::kXtermLatin1:
    case TerminalKind::kAlacritty:
    case TerminalKind::kKitty:
    case TerminalKind::kXfce4:
    case TerminalKind::kQterminal:
      return {0x00, 0x00, 0xAA};
    case TerminalKind::kUrxvt:
      return {0x00, 0x00, 0xCD};
    case TerminalKind::kEterm:
      return {0x00, 0x00, 0xCC};
    case TerminalKind::kTmux:
    case TerminalKind::kScreen:
    case TerminalKind::kXtermSsh:
    case TerminalKind::kSt:
    case TerminalKind::kMlterm:
      return {0x00, 0x00, 0xEE};
  }
  return {};
}

std::string From(int column, const std::string& text) {
  return std::string(static_cast<std::size_t>(column - 1), ' ') + text;
}

// The screen after a computation, as the program draws it in memory.
std::vector<std::string> ResultRows(const std::string& typed) {
  MemoryPlatform platform;
  platform.TypeTextLater(typed);
  try {
    RunProgram(platform);
  } catch (const ScriptExhausted&) {
  }
  std::vector<std::string> rows;
  for (int row = 1; row <= 25; ++row) rows.push_back(platform.RowText(row));
  return rows;
}

enum class Shape { kNone, kUnderline, kBlock, kOther };

const char* ShapeName(Shape shape) {
  switch (shape) {
    case Shape::kNone:
      return "none";
    case Shape::kUnderline:
      return "underline";
    case Shape::kBlock:
      return "block";
    case Shape::kOther:
      return "other";
  }
  return "?";
}

// The cursor's shape from the pixel rows of its cell on a blank cell: an
// underline covers a few rows at the bottom, a block (nearly) all.
Shape CursorShape(const std::vector<bool>& lit) {
  const int height = static_cast<int>(lit.size());
  int count = 0;
  int first = height;
  for (int y = 0; y < height; ++y) {
    if (lit[static_cast<std::size_t>(y)]) {
      ++count;
      first = std::min(first, y);
    }
  }
  if (count == 0) return Shape::kNone;
  if (count * 4 >= height * 3) return Shape::kBlock;
  if (first * 2 >= height && count * 3 <= height) return Shape::kUnderline;
  return Shape::kOther;
}

class RealTerminal : public ::testing::TestWithParam<TerminalKind> {
 protected:
  void SetUp() override {
    const std::vector<std::string> missing =
        harness::MissingPackages(GetParam());
    if (!missing.empty()) {
      std::string packages;
      for (const std::string& package : missing) packages += " " + package;
      FAIL() << "the real-terminal tests need" << packages
             << " (apt-get install --no-install-recommends" << packages
             << "; or leave them out with ctest -LE terminals, as make "
                "test-quick does)";
    }
  }

  // Opens the window and waits for the shell's word; that screen is kept as
  // the one the program must leave the shell as it found.
  void Open(int columns, int rows,
            const std::string& command = KALENDRIX_BINARY) {
    display_ = std::make_unique<XDisplay>();
    ASSERT_EQ(display_->error(), "");
    term_ = std::make_unique<XTerminal>(*display_, GetParam(), columns, rows,
                                        command);
    ASSERT_EQ(term_->error(), "") << term_->Log();
    term_->Focus();
    const auto shot = term_->WaitForShot(
        [&](const Picture& picture) { return ShowsWord(picture); });
    ASSERT_TRUE(shot) << "the shell never showed its word; " << Saved("start");
    before_ = *shot;
    // The terminal's own cursor is steady, so that a blinking one after
    // the program shows as not given back.
    ASSERT_TRUE(term_->StaysAs(before_, harness::kBlinkQuiet))
        << "the shell's screen changes by itself; "
        << Saved("start-steady", &before_);
    shell_background_ = Background(before_);
  }

  const CellGrid& grid() const { return term_->grid(); }
  Rgb blue() const { return DialogueBlue(GetParam()); }

  // The colour of the bottom right cell, which nothing here writes.
  Rgb Background(const Picture& picture) const {
    return picture.At(grid().X(grid().columns),
                      (grid().rows - 1) * grid().height);
  }

  // The shell's screen: the word in the top row, the cursor below it, a
  // solid block once the window has the keyboard.
  bool ShowsWord(const Picture& picture) const {
    const Rgb background = Background(picture);
    if (grid().Share(picture, 2, 1, background, kTolerance) > 0.25) {
      return false;
    }
    for (int row = 1; row <= grid().rows; ++row) {
      const std::string expected =
          row == 1   ? InkPattern(XTerminal::kWord, grid().columns)
          : row == 2 ? InkPattern("#", grid().columns)
                     : InkPattern("", grid().columns);
      if (grid().InkRow(picture, row, background, kTolerance) != expected) {
        return false;
      }
    }
    return true;
  }

  std::string Ink(const Picture& picture, int row) const {
    return grid().InkRow(picture, row, blue(), kTolerance);
  }
  bool RowShows(const Picture& picture, int row,
                const std::string& text) const {
    return Ink(picture, row) == InkPattern(text, grid().columns);
  }
  // The row shows `text` with the cursor right behind it, whose cell any
  // ink may fill.
  bool RowShowsBeforeCursor(const Picture& picture, int row,
                            const std::string& text) const {
    const std::string ink = Ink(picture, row);
    const int width = static_cast<int>(text.size());
    return ink.substr(0, text.size()) == InkPattern(text, width) &&
           ink.substr(text.size() + 1) ==
               InkPattern("", grid().columns - width - 1);
  }
  Shape CursorAt(const Picture& picture, int row, int column) const {
    return CursorShape(
        grid().LitLines(picture, row, column, blue(), kTolerance));
  }

  // The underline cursor as the terminal shows it: Eterm shows every
  // cursor as a block.
  Shape Underline() const {
    return GetParam() == TerminalKind::kEterm ? Shape::kBlock
                                              : Shape::kUnderline;
  }

  // Waits for the cursor's shape at a cell.
  bool WaitForCursor(int row, int column, Shape shape) const {
    return term_
        ->WaitForShot([&](const Picture& picture) {
          return CursorAt(picture, row, column) == shape;
        })
        .has_value();
  }

  // The dialogue's first prompt, on the whole screen in blue.
  bool WaitForFirstPrompt() const {
    return term_
        ->WaitForShot([&](const Picture& picture) {
          return grid().Share(picture, 1, 1, blue(), kTolerance) == 1.0 &&
                 Ink(picture, 12).substr(0, 32) ==
                     InkPattern(From(15, "Starting Date :  ?"), 32) &&
                 grid().Share(picture, grid().rows, grid().columns, blue(),
                              kTolerance) == 1.0;
        })
        .has_value();
  }

  // The cells that do not show the dialogue's colours: mostly blue, and
  // no pixel but blue or the text's white.
  std::string OffColourCells(const Picture& picture) const {
    std::ostringstream faults;
    int count = 0;
    for (int row = 1; row <= grid().rows; ++row) {
      for (int column = 1; column <= grid().columns; ++column) {
        const double on_blue =
            grid().Share(picture, row, column, blue(), kTolerance);
        const double white =
            grid().Share(picture, row, column, kWhite, kTolerance);
        if ((on_blue < 0.5 || on_blue + white < 0.999) && ++count <= 10) {
          faults << "(" << row << "," << column << ") " << on_blue * 100
                 << "% blue " << white * 100 << "% white; ";
        }
      }
    }
    if (count > 10) faults << count << " cells in all";
    return faults.str();
  }

  // Presses `key` until the program has ended: keys pressed during the
  // pause before a key wait are thrown away.
  std::optional<int> PressUntilEnd(const std::string& key) const {
    if (!harness::Eventually(
            [&] {
              term_->Key(key);
              return term_->notes().WaitForEnd(300ms).has_value();
            },
            harness::kXDeadline)) {
      return std::nullopt;
    }
    return term_->notes().WaitForEnd();
  }

  // After the program: the shell reads a line again, and typed the word
  // it shows the same screen as before the program, in the shell's own
  // colours and with its own cursor.
  void ExpectShellAsBefore() const {
    EXPECT_TRUE(term_->notes().SettingsGivenBack())
        << "before: " << term_->notes().File("before")
        << "after: " << term_->notes().File("after");
    term_->Key("ctrl+u");
    term_->Type(std::string(XTerminal::kWord));
    term_->Key("Return");
    const auto same = term_->WaitForShot([&](const Picture& picture) {
      return picture.DifferentPixels(before_, 0) == 0;
    });
    ASSERT_TRUE(same) << term_->last_shot().DifferentPixels(before_, 0)
                      << " pixels differ from the shell's screen before the "
                         "program; "
                      << Saved("after", &before_);
    EXPECT_TRUE(term_->StaysAs(before_, harness::kBlinkQuiet))
        << "the shell's screen changes by itself (a blinking cursor?); "
        << Saved("after-steady", &before_);
  }

  // Saves the last shot of a failed wait (and `also`) for the report.
  std::string Saved(const std::string& what,
                    const Picture* also = nullptr) const {
    const std::string name =
        std::string(harness::TerminalName(GetParam())) + "-" +
        ::testing::UnitTest::GetInstance()->current_test_info()->name();
    std::string report;
    std::string base = name + "-" + what;
    for (char& c : base) {
      if (c == '/') c = '-';
    }
    report = "last shot " + term_->Save(term_->last_shot(), base);
    if (also != nullptr) {
      report += ", expected " + term_->Save(*also, base + "-expected");
    }
    return report;
  }

  std::unique_ptr<XDisplay> display_;
  std::unique_ptr<XTerminal> term_;
  Picture before_;
  Rgb shell_background_;
};

TEST_P(RealTerminal, ComputationInsertModeAndExit) {
  ASSERT_NO_FATAL_FAILURE(Open(80, 25));
  term_->Key("Return");
  ASSERT_TRUE(WaitForFirstPrompt())
      << OffColourCells(term_->last_shot()) << Saved("prompt");

  // Control characters typed show as glyphs (in Latin-1 as ASCII
  // stand-ins), and nothing of them acts on the terminal: the rows below
  // stay where they are. GNU screen keeps Ctrl-A for itself.
  const bool screen = GetParam() == TerminalKind::kScreen;
  term_->Key(screen ? "ctrl+v ctrl+q" : "ctrl+a ctrl+v ctrl+q");
  EXPECT_TRUE(term_->WaitForShot([&](const Picture& picture) {
    return RowShowsBeforeCursor(
        picture, 12,
        From(15, screen ? "Starting Date :  ? xx" : "Starting Date :  ? xxx"));
  })) << Saved("controls");
  // Esc clears the line.
  term_->Key("Escape");
  EXPECT_TRUE(term_->WaitForShot([&](const Picture& picture) {
    return RowShowsBeforeCursor(picture, 12, From(15, "Starting Date :  ? "));
  })) << Saved("cleared");

  // Overwrite mode shows an underline, insert mode a block.
  term_->Type("1,3");
  EXPECT_TRUE(WaitForCursor(12, 37, Underline()))
      << ShapeName(CursorAt(term_->last_shot(), 12, 37)) << "; "
      << Saved("underline");
  term_->Key("Insert");
  EXPECT_TRUE(WaitForCursor(12, 37, Shape::kBlock))
      << ShapeName(CursorAt(term_->last_shot(), 12, 37)) << "; "
      << Saved("block");
  term_->Type("1,2000");
  term_->Key("Return");
  // The next line starts in overwrite mode again.
  EXPECT_TRUE(WaitForCursor(14, 34, Underline()))
      << ShapeName(CursorAt(term_->last_shot(), 14, 34)) << "; "
      << Saved("second-line");
  term_->Type("3,1,2000");
  term_->Key("Return");

  // Text is drawn in exactly the cells that hold it in memory, and every
  // cell, the erased ones too, is white on blue.
  const std::vector<std::string> rows = ResultRows("1,31,2000\r3,1,2000\r");
  ASSERT_TRUE(rows[13].starts_with(
      From(15, "Total Time = 30 Days = .082 Years = 720 Hours ")))
      << "the in-memory run: " << rows[13];
  const auto result = term_->WaitForShot([&](const Picture& picture) {
    for (int row = 1; row <= 25; ++row) {
      if (!RowShows(picture, row, rows[static_cast<std::size_t>(row - 1)])) {
        return false;
      }
    }
    return true;
  });
  if (!result) {
    std::string differ;
    for (int row = 1; row <= 25; ++row) {
      const std::string& text = rows[static_cast<std::size_t>(row - 1)];
      if (!RowShows(term_->last_shot(), row, text)) {
        differ += "\nrow " + std::to_string(row) + " drawn [" +
                  Ink(term_->last_shot(), row) + "]\n  for   [" + text + "]";
      }
    }
    FAIL() << "cells drawn other than in memory:" << differ << "\n"
           << Saved("result");
  }
  EXPECT_EQ(OffColourCells(*result), "") << Saved("colours");

  term_->Key("e");
  ASSERT_EQ(term_->notes().WaitForEnd(harness::kXDeadline), 0);
  ExpectShellAsBefore();
}

TEST_P(RealTerminal, BreakReportThenOneKey) {
  ASSERT_NO_FATAL_FAILURE(Open(80, 25));
  term_->Key("Return");
  ASSERT_TRUE(WaitForFirstPrompt())
      << OffColourCells(term_->last_shot()) << Saved("prompt");
  term_->Type("12,5");
  term_->Key("Home ctrl+c");
  const auto report = term_->WaitForShot([&](const Picture& picture) {
    return RowShows(picture, 12, From(15, "Starting Date :  ? 12,5*Break*")) &&
           RowShows(picture, 13, "Hit any key to return to system");
  });
  ASSERT_TRUE(report) << Saved("break");
  ASSERT_EQ(PressUntilEnd("q"), 0);
  ExpectShellAsBefore();
}

// Delete and Ctrl-End edit the line in every terminal: st sends them in
// forms of their own unless its keypad-transmit mode is on.
TEST_P(RealTerminal, DeleteAndCtrlEndEditTheLine) {
  ASSERT_NO_FATAL_FAILURE(Open(80, 25));
  term_->Key("Return");
  ASSERT_TRUE(WaitForFirstPrompt())
      << OffColourCells(term_->last_shot()) << Saved("prompt");
  term_->Type("x1,31,2000yy");
  term_->Key("Home Delete End Left Left ctrl+End");
  ASSERT_TRUE(term_->WaitForShot([&](const Picture& picture) {
    return RowShowsBeforeCursor(picture, 12,
                                From(15, "Starting Date :  ? 1,31,2000"));
  })) << Saved("edited");
  term_->Key("Return");
  ASSERT_TRUE(term_->WaitForShot([&](const Picture& picture) {
    return RowShowsBeforeCursor(picture, 14, From(15, "Ending Date :    ? "));
  })) << Saved("taken");
  term_->Key("ctrl+c");
  ASSERT_EQ(PressUntilEnd("q"), 0);
  ExpectShellAsBefore();
}

// A signal at a date prompt: the terminal is given back, and what the shell
// writes next shows (mlterm drops the text that follows an OSC).
TEST_P(RealTerminal, ASignalGivesTheTerminalBack) {
  const std::string pid_file = ::testing::TempDir() + "kalendrix-real-pid-" +
                               std::to_string(getpid()) + "-" +
                               std::string(harness::TerminalName(GetParam()));
  std::remove(pid_file.c_str());
  ASSERT_NO_FATAL_FAILURE(Open(
      80, 25, "sh -c 'echo $$ > " + pid_file + "; exec " KALENDRIX_BINARY "'"));
  term_->Key("Return");
  ASSERT_TRUE(WaitForFirstPrompt())
      << OffColourCells(term_->last_shot()) << Saved("prompt");
  term_->Type("1,3");
  EXPECT_TRUE(WaitForCursor(12, 37, Underline())) << Saved("typed");
  std::ifstream file(pid_file);
  int pid = 0;
  file >> pid;
  ASSERT_GT(pid, 0);
  ASSERT_EQ(kill(pid, SIGTERM), 0);
  // ssh ends with 255 when the command it ran was ended by a signal.
  ASSERT_EQ(term_->notes().WaitForEnd(harness::kXDeadline),
            GetParam() == TerminalKind::kXtermSsh ? 255 : 128 + SIGTERM);
  std::remove(pid_file.c_str());
  ExpectShellAsBefore();
}

TEST_P(RealTerminal, SmallWindowWaitsThenGrowsIntoTheDialogue) {
  ASSERT_NO_FATAL_FAILURE(Open(80, 20));
  term_->Key("Return");
  // One line in the shell's own colours, nothing else.
  const std::string message =
      "Kalendrix needs at least 73x24; this terminal is 80x20. Enlarge it or "
      "press q.";
  const auto wait = term_->WaitForShot([&](const Picture& picture) {
    // The cursor may stand right behind the line.
    if (grid()
            .InkRow(picture, 1, shell_background_, kTolerance)
            .substr(0, message.size()) !=
        InkPattern(message, static_cast<int>(message.size()))) {
      return false;
    }
    for (int row = 3; row <= grid().rows; ++row) {
      if (grid().InkRow(picture, row, shell_background_, kTolerance) !=
          InkPattern("", grid().columns)) {
        return false;
      }
    }
    return true;
  });
  ASSERT_TRUE(wait) << Saved("wait");
  for (int row = 1; row <= grid().rows; ++row) {
    for (int column = 1; column <= grid().columns; ++column) {
      ASSERT_EQ(grid().Share(*wait, row, column, blue(), kTolerance), 0.0)
          << "blue at (" << row << "," << column << ")";
    }
  }

  term_->Resize(80, 25);
  ASSERT_TRUE(WaitForFirstPrompt())
      << OffColourCells(term_->last_shot()) << Saved("grown");
  term_->Type("1,31,2000");
  term_->Key("Return");
  term_->Type("3,1,2000");
  term_->Key("Return");
  ASSERT_TRUE(term_->WaitForShot([&](const Picture& picture) {
    return RowShows(picture, 22, From(15, "(N)ext  or  (E)xit  ?"));
  })) << Saved("result");
  term_->Key("e");
  ASSERT_EQ(term_->notes().WaitForEnd(harness::kXDeadline), 0);
  EXPECT_TRUE(term_->notes().SettingsGivenBack());
}

INSTANTIATE_TEST_SUITE_P(
    Terminals, RealTerminal,
    ::testing::Values(TerminalKind::kXterm, TerminalKind::kXtermLatin1,
                      TerminalKind::kUrxvt, TerminalKind::kAlacritty,
                      TerminalKind::kKitty, TerminalKind::kTmux,
                      TerminalKind::kScreen, TerminalKind::kSt,
                      TerminalKind::kMlterm, TerminalKind::kXfce4,
                      TerminalKind::kEterm, TerminalKind::kQterminal,
                      TerminalKind::kXtermSsh),
    [](const auto& info) {
      return std::string(harness::TerminalName(info.param));
    });

}  // namespace
}  // namespace kalendrix
