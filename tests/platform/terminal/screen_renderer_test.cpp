#include "platform/terminal/screen_renderer.hpp"

#include <gtest/gtest.h>

#include <array>
#include <random>
#include <string>
#include <vector>

#include "platform/kit/cp437.hpp"

namespace kalendrix {
namespace {

constexpr std::uint8_t kWhiteOnBlue = 0x1F;

// What the terminal knows beyond cursor moves, EL, ED and SGR: erase in
// the background colour, ECH, CHA and VPA. A terminal without one fails
// the test on the sequence, and without `bce` erases to its own colours.
struct ModelAbilities {
  bool bce = true;
  bool ech = true;
  bool cha = true;
  bool vpa = true;
};

// A model of an xterm-like terminal that understands exactly the sequences a
// renderer may send, and fails the test on anything else, so that a test can
// compare what the user would see with display memory.
class TerminalModel {
 public:
  // Colours 0 to 15 are in SGR order. A true colour has bit 24 set as well, so that true black,
  // 0x1000000, differs from palette colour 0.
  struct Shown {
    char32_t glyph = U'?';  // '?' stands for content from before the run
    int foreground = -1;    // -1: the terminal's default colour
    int background = -1;
    bool blinking = false;
  };

  TerminalModel(int columns, int rows, ModelAbilities abilities = {})
      : columns_(columns),
        rows_(rows),
        abilities_(abilities),
        cells_(static_cast<std::size_t>(columns * rows)) {}

  // Takes one character or sequence at a time; Escape and Print return the index just after what
  // they consumed. The state stays between calls, so successive updates can be fed as they are
  // rendered.
  void Feed(std::string_view bytes) {
    std::size_t i = 0;
    while (i < bytes.size()) {
      const auto byte = static_cast<unsigned char>(bytes[i]);
      if (byte == 0x1b) {
        i = Escape(bytes, i);
      } else if (byte == '\r') {
        column_ = 0;
        wrap_pending_ = false;
        ++i;
      } else if (byte == '\n') {
        // A line feed moves down and keeps the column, as on a terminal in raw mode. The model
        // cannot scroll, so one on the last row is a failure.
        ASSERT_LT(row_, rows_ - 1) << "a line feed would scroll";
        ++row_;
        wrap_pending_ = false;
        ++i;
      } else if (byte == '\b') {
        if (column_ > 0) --column_;
        wrap_pending_ = false;
        ++i;
      } else if (byte == '\a') {
        ++bells_;
        ++i;
      } else {
        ASSERT_GE(byte, 0x20) << "control byte " << int{byte};
        ASSERT_NE(byte, 0x7f);
        i = Print(bytes, i);
      }
    }
  }

  const Shown& At(int row, int column) const {
    return cells_[static_cast<std::size_t>(row * columns_ + column)];
  }
  int row() const { return row_; }
  int column() const { return column_; }
  bool cursor_visible() const { return cursor_visible_; }
  int cursor_style() const { return cursor_style_; }
  int bells() const { return bells_; }
  // 0xRRGGBB; -1 for the terminal's own.
  int cursor_colour() const { return cursor_colour_; }

 private:
  // Draws one character at the cursor in the current colours and returns the index after its last
  // byte.
  std::size_t Print(std::string_view bytes, std::size_t i) {
    // Decode one UTF-8 character.
    const auto lead = static_cast<unsigned char>(bytes[i]);
    // The lead byte gives the length, and its remaining low bits start the code point. C3 A9, for
    // example, is two bytes: C3 & 1F is 3, shifted by six it is C0, and with A9 & 3F = 29 it
    // becomes E9.
    int length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    char32_t c = length == 1   ? lead
                 : length == 2 ? lead & 0x1F
                 : length == 3 ? lead & 0x0F
                               : lead & 0x07;
    for (int k = 1; k < length; ++k) {
      c = (c << 6) | (static_cast<unsigned char>(bytes[i + k]) & 0x3F);
    }
    EXPECT_FALSE(c >= 0x80 && c < 0xA0) << "C1 control " << unsigned(c);
    // The wrap put off by a character in the last column happens now, just before the next one is
    // drawn.
    if (wrap_pending_) {
      column_ = 0;
      EXPECT_LT(row_, rows_ - 1) << "a wrap would scroll";
      ++row_;
      wrap_pending_ = false;
    }
    Shown& cell = cells_[static_cast<std::size_t>(row_ * columns_ + column_)];
    cell = Shown{c, foreground_, background_, blinking_};
    // The cursor stays on the last column after drawing there. This lets the bottom right cell be
    // filled without scrolling the screen.
    if (column_ == columns_ - 1) {
      wrap_pending_ = true;
    } else {
      ++column_;
    }
    return i + static_cast<std::size_t>(length);
  }

  void Erase(int row, int from, int to) {
    for (int column = from; column < to; ++column) {
      cells_[static_cast<std::size_t>(row * columns_ + column)] =
          Shown{U' ', -1, abilities_.bce ? background_ : -1, false};
    }
  }

  // OSC 12 with an X11 rgb: colour, and OSC 112, each ended by ST.
  std::size_t OperatingSystemCommand(std::string_view bytes, std::size_t i) {
    const std::size_t end = bytes.find("\x1b\\", i);
    EXPECT_NE(end, std::string_view::npos) << "an unended OSC";
    // Leaves out the two bytes that open the sequence and the ESC that starts its end.
    const std::string_view command = bytes.substr(i + 2, end - i - 2);
    if (command == "112") {
      cursor_colour_ = -1;
    } else {
      EXPECT_TRUE(command.starts_with("12;rgb:")) << command;
      EXPECT_EQ(command.size(), 15u) << command;
      // In "12;rgb:ff/ff/55" the pairs of digits start at 7, 10 and 13, which gives "ffff55" and
      // so 0xFFFF55.
      const std::string hex = std::string(command.substr(7, 2)) +
                              std::string(command.substr(10, 2)) +
                              std::string(command.substr(13, 2));
      cursor_colour_ = std::stoi(hex, nullptr, 16);
    }
    return end + 2;
  }

  std::size_t Escape(std::string_view bytes, std::size_t i) {
    EXPECT_LT(i + 1, bytes.size());
    if (bytes[i + 1] == ']') return OperatingSystemCommand(bytes, i);
    EXPECT_EQ(bytes[i + 1], '[') << "only CSI and OSC sequences are expected";
    i += 2;
    bool private_mode = false;
    if (bytes[i] == '?') {
      private_mode = true;
      ++i;
    }
    std::vector<int> parameters;
    std::string current;
    bool space = false;
    while (i < bytes.size()) {
      const char c = bytes[i];
      if (c >= '0' && c <= '9') {
        current.push_back(c);
      } else if (c == ';') {
        parameters.push_back(current.empty() ? -1 : std::stoi(current));
        current.clear();
      } else if (c == ' ') {
        space = true;
      } else {
        break;
      }
      ++i;
    }
    parameters.push_back(current.empty() ? -1 : std::stoi(current));
    const char final = bytes[i];
    const auto parameter = [&](std::size_t k, int fallback) {
      return k < parameters.size() && parameters[k] > 0 ? parameters[k]
                                                        : fallback;
    };
    if (final != 'm' && final != 'X' && final != 'K' && final != 'J') {
      wrap_pending_ = false;
    }
    if (private_mode) {
      EXPECT_EQ(parameters.size(), 1u);
      EXPECT_EQ(parameters[0], 25);
      EXPECT_TRUE(final == 'h' || final == 'l');
      cursor_visible_ = final == 'h';
    } else if (space) {
      EXPECT_EQ(final, 'q');
      cursor_style_ = std::max(0, parameters[0]);
    } else {
      switch (final) {
        case 'H':
          row_ = parameter(0, 1) - 1;
          column_ = parameter(1, 1) - 1;
          break;
        case 'A':
          row_ = std::max(0, row_ - parameter(0, 1));
          break;
        case 'B':
          row_ = std::min(rows_ - 1, row_ + parameter(0, 1));
          break;
        case 'C':
          column_ = std::min(columns_ - 1, column_ + parameter(0, 1));
          break;
        case 'D':
          column_ = std::max(0, column_ - parameter(0, 1));
          break;
        case 'G':
          EXPECT_TRUE(abilities_.cha) << "CHA";
          column_ = parameter(0, 1) - 1;
          break;
        case 'd':
          EXPECT_TRUE(abilities_.vpa) << "VPA";
          row_ = parameter(0, 1) - 1;
          break;
        case 'X':
          EXPECT_TRUE(abilities_.ech) << "ECH";
          Erase(row_, column_, std::min(columns_, column_ + parameter(0, 1)));
          break;
        case 'K':
          EXPECT_EQ(parameters[0], -1);
          Erase(row_, column_, columns_);
          break;
        case 'J':
          EXPECT_EQ(parameters[0], -1);
          Erase(row_, column_, columns_);
          for (int r = row_ + 1; r < rows_; ++r) Erase(r, 0, columns_);
          break;
        case 'm':
          Colours(parameters);
          break;
        default:
          ADD_FAILURE() << "unexpected sequence ending in " << final;
      }
    }
    return i + 1;
  }

  // Applies the parameters from left to right, so that a reset at the front clears what was set
  // before and those after it still count.
  void Colours(const std::vector<int>& p) {
    for (std::size_t k = 0; k < p.size(); ++k) {
      // A parameter left out means 0, so a bare CSI m resets as well.
      const int n = std::max(0, p[k]);
      if (n == 0) {
        foreground_ = background_ = -1;
        blinking_ = false;
      } else if (n >= 30 && n <= 37) {
        foreground_ = n - 30;
      } else if (n >= 90 && n <= 97) {
        // The bright colours follow the dark ones: 93 becomes 11, which is 3 for yellow plus 8.
        foreground_ = n - 90 + 8;
      } else if (n >= 40 && n <= 47) {
        background_ = n - 40;
      } else if (n == 5) {
        blinking_ = true;
      } else if (n == 25) {
        blinking_ = false;
      } else if ((n == 38 || n == 48) && k + 4 < p.size() && p[k + 1] == 2) {
        // For 38;2;170;85;0 this gives 0x1AA5500, with bit 24 marking it as a true colour.
        const int rgb = (p[k + 2] << 16) | (p[k + 3] << 8) | p[k + 4];
        (n == 38 ? foreground_ : background_) = 0x1000000 | rgb;
        // Skips the 2 and the three colour values, which would otherwise be read as parameters of
        // their own.
        k += 4;
      } else {
        ADD_FAILURE() << "unexpected SGR " << n;
      }
    }
  }

  int columns_;
  int rows_;
  ModelAbilities abilities_;
  std::vector<Shown> cells_;
  int row_ = 0;
  int column_ = 0;
  // Set while the cursor stands on the last column after a character was drawn there.
  bool wrap_pending_ = false;
  int foreground_ = -1;
  int background_ = -1;
  bool blinking_ = false;
  bool cursor_visible_ = true;
  int cursor_style_ = 0;
  int bells_ = 0;
  int cursor_colour_ = -1;
};

// Gets the code point by drawing the glyph on a screen of one cell, so that the expected and the
// shown glyph pass through the same decoding.
char32_t GlyphOf(std::uint8_t byte) {
  TerminalModel model(1, 1);
  model.Feed(Cp437Glyph(byte));
  return model.At(0, 0).glyph;
}

// Display memory and a renderer drawing it.
struct Screen {
  Screen(int width, int height, RendererOptions options = {})
      : width(width),
        height(height),
        cells(static_cast<std::size_t>(width * height)),
        written(cells.size()),
        renderer(width, height, options) {}

  // Stores the cell and marks it as written. The renderer leaves unmarked cells alone, so a test
  // that sets cells directly would see nothing sent.
  void Put(int row, int column, std::uint8_t character,
           std::uint8_t attribute = kWhiteOnBlue) {
    const auto index = static_cast<std::size_t>(row * width + column);
    cells[index] = Cell{character, attribute};
    written[index] = 1;
  }
  void Text(int row, int column, std::string_view text,
            std::uint8_t attribute = kWhiteOnBlue) {
    for (const char c : text) {
      Put(row, column++, static_cast<std::uint8_t>(c), attribute);
    }
  }
  void Fill(std::uint8_t attribute = kWhiteOnBlue) {
    for (int row = 0; row < height; ++row) {
      for (int column = 0; column < width; ++column) {
        Put(row, column, ' ', attribute);
      }
    }
  }
  // Returns just the bytes of this update. The renderer remembers what it sent, so calling this
  // also moves the baseline for the next call.
  std::string Render(CursorRequest cursor = {}) {
    std::string out;
    renderer.Render(cells, written, cursor, out);
    return out;
  }

  int width;
  int height;
  std::vector<Cell> cells;
  // One mark per cell. It is sized from cells in the constructor and so has to stay declared after
  // it.
  std::vector<std::uint8_t> written;
  ScreenRenderer renderer;
};

// The CGA's colours from its four signals, as 0xRRGGBB: red, green and
// blue each give two thirds of full strength, intensity the last third of
// all three; dark yellow has its green halved, which makes it brown.
constexpr int CgaColour(int n) {
  const int intensity = (n & 8) ? 0x55 : 0;
  const int red = ((n & 4) ? 0xAA : 0) + intensity;
  // Only colour 6 is special: it gives 0xAA5500. Its bright form, 14, has the normal green and
  // gives 0xFFFF55.
  const int green = n == 6 ? 0x55 : ((n & 2) ? 0xAA : 0) + intensity;
  const int blue = ((n & 1) ? 0xAA : 0) + intensity;
  return red << 16 | green << 8 | blue;
}
constexpr auto kCgaColours = [] {
  std::array<int, 16> colours{};
  for (int n = 0; n < 16; ++n)
    colours[static_cast<std::size_t>(n)] = CgaColour(n);
  return colours;
}();

// What the model shows matches display memory in every written cell.
void ExpectShows(const Screen& screen, const TerminalModel& model,
                 bool truecolour = false) {
  static constexpr const int* kPalette = kCgaColours.data();
  // SGR's eight colours in CGA order: blue and red change places.
  static constexpr int kSgr[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  // Turns a CGA colour number into the value the model stores. Yellow, 14, becomes 8 + kSgr[6] =
  // 11, the same as SGR 93; in true colour it becomes 0x1FFFF55.
  const auto colour = [truecolour](int n) {
    return truecolour ? static_cast<int>(0x1000000 | kPalette[n])
                      : (n & 8) + kSgr[n & 7];
  };
  for (int row = 0; row < screen.height; ++row) {
    for (int column = 0; column < screen.width; ++column) {
      const auto index = static_cast<std::size_t>(row * screen.width + column);
      const TerminalModel::Shown& shown = model.At(row, column);
      if (screen.written[index] == 0) {
        // The model's starting glyph must still be there: neither a character nor an erase may
        // touch a cell the program has not written.
        EXPECT_EQ(shown.glyph, U'?') << row << "," << column;
        continue;
      }
      const Cell cell = screen.cells[index];
      const char32_t glyph = GlyphOf(cell.character);
      ASSERT_EQ(shown.glyph, glyph) << row << "," << column;
      // Bit 7 of the attribute is blinking, which leaves three bits for the background.
      EXPECT_EQ(shown.background, colour((cell.attribute >> 4) & 7))
          << row << "," << column;
      // A blank may have been printed or erased, and an erased one has no foreground or blinking
      // in the model. Neither can be seen on a blank, so just its background counts.
      if (glyph != U' ') {
        EXPECT_EQ(shown.foreground, colour(cell.attribute & 15))
            << row << "," << column;
        EXPECT_EQ(shown.blinking, (cell.attribute & 0x80) != 0);
      }
    }
  }
}

TEST(ScreenRendererTest, UnwrittenCellsAndUnchangedScreensSendNothing) {
  Screen screen(10, 3);
  // No cell has been written, the cursor is already visible and no place is asked for, so there is
  // nothing to send.
  EXPECT_EQ(screen.Render({.placed = false, .visible = true}), "");
  screen.Text(1, 2, "Hi");
  screen.Render();
  EXPECT_EQ(screen.Render(), "");
  // Writing a cell with what it already holds changes nothing either.
  screen.Put(1, 2, 'H');
  EXPECT_EQ(screen.Render(), "");
}

TEST(ScreenRendererTest, ChangedCellsCostTheShortestMove) {
  Screen screen(80, 25);
  screen.Fill();
  // The text fills columns 0 to 9, so the typing goes on at column 10.
  screen.Text(11, 0, "? 1,31,200");
  // The screen's first drawing ends with the erase after the text, where
  // the typing goes on.
  screen.Render();

  struct Case {
    const char* name;
    int row;
    int column;
    const char* text;
    const char* expected;
  };
  // Each case starts with the cursor where the previous one left it.
  const Case cases[] = {
      {"the next cell: the glyph alone", 11, 10, "0", "0"},
      {"two cells on: written through", 11, 12, "x", " x"},
      {"far right: CUF", 11, 40, "y", "\x1b[27Cy"},
      {"back on the row: CHA", 11, 5, "z", "\x1b[6Gz"},
      {"a few left: backspaces", 11, 3, "w", "\b\b\bw"},
      {"next row, column 1: CR LF", 12, 0, "v", "\r\nv"},
      {"far up: CUP", 2, 14, "t", "\x1b[3;15Ht"},
      {"home", 0, 0, "s", "\x1b[Hs"},
      {"straight down: CUD", 20, 1, "r", "\x1b[20Br"},
      {"up a row, same column: CUU", 19, 2, "q", "\x1b[Aq"},
  };
  // The expected moves follow from where the last glyph left the cursor. After x in column 12 it
  // is in column 13, so column 40 is 27 to the right; after z in column 5 it is in column 6, and
  // three backspaces are a byte shorter than CSI 3 D. For x itself, writing the blank in column 11
  // again takes one byte where a move takes three.
  for (const Case& c : cases) {
    screen.Text(c.row, c.column, c.text);
    EXPECT_EQ(screen.Render(), c.expected) << c.name;
  }
}

TEST(ScreenRendererTest, BareLineFeedsWhenTheTerminalKeepsTheColumn) {
  Screen screen(80, 25, {.bare_line_feed = true});
  screen.Fill();
  screen.Put(5, 5, 'a');
  screen.Render();
  // After the a the cursor is in row 5, column 6, right above the target, so two line feeds are
  // enough.
  screen.Put(7, 6, 'b');
  EXPECT_EQ(screen.Render(), "\n\nb");
}

TEST(ScreenRendererTest, ColoursChangeOnlyWhereTheAttributeChanges) {
  struct Case {
    std::uint8_t attribute;
    const char* expected;
  };
  // From bright white on blue, each case in turn.
  const Case cases[] = {
      {0x1E, "\x1b[93mA"},  // yellow foreground only
      {0x4E, "\x1b[41mA"},  // red background only
      {0x47, "\x1b[37mA"},  // light grey: a dark colour
      {0xC7, "\x1b[5mA"},   // blinking
      {0x1F, "\x1b[97;44;25mA"},
      {0x1F, "A"},  // the same attribute: no SGR at all
  };
  Screen screen(10, 1);
  screen.Put(0, 0, 'A');
  // The first update cannot rely on anything the terminal had before, so it hides the cursor, goes
  // home and sets all colours after a reset.
  EXPECT_EQ(screen.Render(), "\x1b[?25l\x1b[H\x1b[0;97;44mA");
  int column = 1;
  for (const Case& c : cases) {
    // Each cell follows the last one, so no move is sent and the output is the colour change
    // alone. From 0x47 to 0xC7 just bit 7 differs, which gives a lone 5; back to 0x1F all three
    // parts change, and 25 ends the blinking.
    screen.Put(0, column++, 'A', c.attribute);
    EXPECT_EQ(screen.Render(), c.expected) << int{c.attribute};
  }
  std::string reset;
  screen.renderer.ResetColours(reset);
  EXPECT_EQ(reset, "\x1b[0m");
}

// With eight colours the bright ones are bold; bold goes off only with a
// reset of everything.
TEST(ScreenRendererTest, BrightTextIsBoldWhereTheTerminalHasEightColours) {
  Screen screen(10, 1, {.bright_by_bold = true});
  screen.Put(0, 0, 'A');
  EXPECT_EQ(screen.Render(), "\x1b[?25l\x1b[H\x1b[0;1;37;44mA");
  screen.Put(0, 1, 'B', 0x1E);  // yellow: bright too
  EXPECT_EQ(screen.Render(), "\x1b[33mB");
  screen.Put(0, 2, 'C', 0x17);  // light grey: dark
  EXPECT_EQ(screen.Render(), "\x1b[0;37;44mC");
  screen.Put(0, 3, 'D', 0x1F);
  EXPECT_EQ(screen.Render(), "\x1b[1mD");
}

TEST(ScreenRendererTest, TrueColourUsesTheCgaPalette) {
  Screen screen(10, 1, {.colours = ColourMode::kTrueColour});
  screen.Put(0, 0, 'A');
  // Attribute 0x1F is colour 15 on colour 1: FFFFFF on 0000AA, whose blue is 170 in decimal.
  EXPECT_EQ(screen.Render(),
            "\x1b[?25l\x1b[H\x1b[0;38;2;255;255;255;48;2;0;0;170mA");
  screen.Put(0, 1, 'B', 0x16);  // brown keeps the CGA's own 55 green
  EXPECT_EQ(screen.Render(), "\x1b[38;2;170;85;0mB");
}

TEST(ScreenRendererTest, RunsOfBlanksAreErased) {
  struct Case {
    const char* name;
    int from;  // blank cells from..to-1 of row 1 (of 3 rows of 40)
    int to;
    const char* expected;
  };
  const Case cases[] = {
      {"a short run: spaces", 10, 13, "\x1b[2;11H   "},
      {"a long run: ECH", 10, 30, "\x1b[2;11H\x1b[20X"},
      {"to the row's end: EL", 10, 40, "\x1b[2;11H\x1b[K"},
  };
  for (const Case& c : cases) {
    Screen screen(40, 3);
    screen.Fill();
    screen.Text(0, 0, std::string(40, 'x'));
    screen.Text(1, 0, std::string(40, 'x'));
    // The row below stays full of text. With blanks there, erasing to the end of the screen could
    // be the shorter way for the last case.
    screen.Text(2, 0, std::string(40, 'x'));
    screen.Render();
    for (int column = c.from; column < c.to; ++column) {
      screen.Put(1, column, ' ');
    }
    const std::string out = screen.Render();
    // The shortest form wins: three spaces are a byte less than CSI 3 X, twenty are far more than
    // CSI 20 X, and at the end of the row CSI K needs no count.
    EXPECT_EQ(out, c.expected) << c.name;
    TerminalModel model(40, 3);
    model.Feed(out);  // the positions relative to a fresh model
    // A fresh model shows '?' throughout, so a blank in the last cell proves that the erase
    // reached it.
    EXPECT_EQ(model.At(1, c.to - 1).glyph, U' ') << c.name;
  }
}

TEST(ScreenRendererTest, ABlankRestOfTheScreenIsOneErase) {
  Screen screen(80, 25);
  screen.Fill();
  const std::string first = screen.Render();
  EXPECT_EQ(first, "\x1b[?25l\x1b[H\x1b[0;97;44m\x1b[J");
  // Clearing rows 12 to 25 after text was shown there.
  for (int row = 11; row < 25; ++row) screen.Text(row, 3, "some text");
  screen.Render();
  // Nine blanks cover the nine characters of the text. The columns beside them are blank already,
  // so one erase from the first changed cell to the end of the screen does no harm.
  for (int row = 11; row < 25; ++row) screen.Text(row, 3, "         ");
  EXPECT_EQ(screen.Render(), "\x1b[12;4H\x1b[J");
  // Cells outside the program's display (a terminal larger than it) are
  // never erased: rows end in EL only when display memory reaches the edge.
  Screen small(10, 2);
  // The display is 10 by 2 in a terminal of 20 by 5, so each row is erased by count, and EL and
  // ED, which would reach past it, are not used.
  small.renderer.SetTerminalSize(20, 5);
  small.Fill();
  EXPECT_EQ(small.Render(), "\x1b[?25l\x1b[H\x1b[0;97;44m\x1b[10X\r\n\x1b[10X");
}

TEST(ScreenRendererTest, CursorVisibilityAndShapeChangeOnlyWhenAsked) {
  struct Case {
    const char* name;
    CursorRequest cursor;
    const char* expected;
  };
  const Case cases[] = {
      {"hidden", {.row = 0, .column = 0, .visible = false}, "\x1b[?25l"},
      {"still hidden", {.row = 4, .column = 4, .visible = false}, ""},
      {"shown as an underline",
       {.row = 4, .column = 4, .visible = true, .style = 3},
       "\x1b[5;5H\x1b[3 q\x1b[?25h"},
      {"insert: a block",
       {.row = 4, .column = 4, .visible = true, .style = 1},
       "\x1b[1 q"},
      {"moved",
       {.row = 4, .column = 6, .visible = true, .style = 1},
       "\x1b[2C"},
      {"hidden again", {.row = 4, .column = 6, .visible = false}, "\x1b[?25l"},
      {"shown in the same shape",
       {.row = 4, .column = 6, .visible = true, .style = 1},
       "\x1b[?25h"},
      {"given back: the default shape",
       {.row = 4, .column = 6, .visible = true, .style = 0},
       "\x1b[0 q"},
      {"not placed: left where it is",
       {.row = 9, .column = 9, .placed = false, .visible = true},
       ""},
  };
  Screen screen(20, 10);
  // The cases build on each other. A hidden cursor is not moved, so the move to row 4, column 4 is
  // sent when it is shown again, as 5;5 counted from 1, and before it becomes visible.
  for (const Case& c : cases) {
    EXPECT_EQ(screen.Render(c.cursor), c.expected) << c.name;
  }
  EXPECT_EQ(CursorStyleOf(kCursorUnderline), kCursorStyleBlinkingUnderline);
  EXPECT_EQ(CursorStyleOf(kCursorBlock), kCursorStyleBlinkingBlock);

  // With this option the shape goes out as the Linux console's own sequence, CSI ? 2 c for an
  // underline, in place of CSI 3 q.
  Screen linux_console(20, 10, {.linux_cursor_shapes = true});
  EXPECT_EQ(
      linux_console.Render({.placed = false, .visible = true, .style = 3}),
      "\x1b[?2c");
}

TEST(ScreenRendererTest, TheCursorTakesTheColourOfItsCellsText) {
  struct Case {
    const char* name;
    CursorRequest cursor;
    const char* expected;
  };
  // The colour is that of the text in the cursor's cell: attribute 0x1F has foreground 15,
  // ff/ff/ff, and 0x1E has 14, ff/ff/55. It is sent when it differs from the last one sent, and
  // not while the cursor is hidden.
  const Case cases[] = {
      {"bright white text",
       {.row = 0, .column = 0, .visible = true},
       "\x1b[H\x1b]12;rgb:ff/ff/ff\x1b\\"},
      {"the same colour: nothing",
       {.row = 0, .column = 1, .visible = true},
       "\x1b[C"},
      {"hidden: nothing",
       {.row = 1, .column = 0, .visible = false},
       "\x1b[?25l"},
      {"shown on yellow text",
       {.row = 1, .column = 0, .visible = true},
       "\r\n\x1b]12;rgb:ff/ff/55\x1b\\\x1b[?25h"},
      {"a cell never written keeps it",
       {.row = 2, .column = 5, .visible = true},
       "\x1b[3;6H"},
      {"given back: the terminal's own",
       {.row = 2, .column = 5, .visible = true, .own_colour = true},
       "\x1b]112\x1b\\"},
      {"given back once",
       {.row = 2, .column = 5, .own_colour = true},
       "\x1b[?25l"},
  };
  Screen screen(10, 3, {.cursor_colour = true});
  screen.Text(0, 0, "ab");
  screen.Text(1, 0, "cd", 0x1E);
  // Draws the text and leaves the cursor visible, so that the cases start without a colour having
  // been chosen.
  screen.Render({.placed = false, .visible = true});
  for (const Case& c : cases) {
    EXPECT_EQ(screen.Render(c.cursor), c.expected) << c.name;
  }
  // After a stop the terminal had its own colour again.
  screen.Render({.row = 0, .column = 0, .visible = true});
  // The cursor's place and colour are the same as before; the colour is sent again because the
  // renderer now counts it as lost.
  screen.renderer.CursorGivenBack();
  EXPECT_EQ(screen.Render({.row = 0, .column = 0, .visible = true}),
            "\x1b]12;rgb:ff/ff/ff\x1b\\");
  // Without the option, never.
  Screen plain(10, 3);
  plain.Text(0, 0, "ab");
  // A "]" would be the start of an OSC, as neither the text nor the other sequences contain one.
  EXPECT_EQ(plain.Render({.row = 0, .column = 0, .visible = true}).find("]"),
            std::string::npos);
  EXPECT_EQ(plain.Render({.row = 0, .column = 0, .own_colour = true}).find("]"),
            std::string::npos);
}

TEST(ScreenRendererTest, EveryGlyphIsPrintable) {
  Screen screen(16, 16);
  for (int byte = 0; byte < 256; ++byte) {
    // The high half of the byte is the row, the low half the column. Bytes such as 0x0A are
    // control codes to a terminal, so they have to be sent as the glyph they show; the model fails
    // on a raw one or misplaces what follows.
    screen.Put(byte / 16, byte % 16, static_cast<std::uint8_t>(byte));
  }
  TerminalModel model(16, 16);
  model.Feed(screen.Render());
  ExpectShows(screen, model);
}

TEST(ScreenRendererTest, ForgottenScreenIsDrawnAgain) {
  Screen screen(10, 2);
  screen.Text(0, 0, "abc");
  TerminalModel model(10, 2);
  model.Feed(screen.Render());
  // Forgetting covers contents, position and colours, not the cursor's visibility, so no second
  // CSI ? 25 l follows.
  screen.renderer.ForgetScreen();
  // Position and colours are set afresh; the hidden cursor stays hidden.
  EXPECT_EQ(screen.Render(), "\x1b[H\x1b[0;97;44mabc");
  // After a stop the cursor was shown in the terminal's shape.
  screen.renderer.CursorGivenBack();
  // The cursor counts as visible again and already stands after the c, in column 3, so the shape
  // is all that is missing.
  EXPECT_EQ(screen.Render({.row = 0, .column = 3, .visible = true, .style = 3}),
            "\x1b[3 q");
  // The default request asks for a hidden cursor.
  EXPECT_EQ(screen.Render(), "\x1b[?25l");
}

// Random edits of many kinds, each update fed to the terminal model: the
// terminal always shows display memory, and the cursor is where it was put.
// Every attribute, a cell of each on one screen, in both colour modes: its
// colours and its blinking as the terminal shows them.
TEST(ScreenRendererTest, EveryAttributeShowsItsColours) {
  for (const bool truecolour : {false, true}) {
    Screen screen(16, 16,
                  {.colours = truecolour ? ColourMode::kTrueColour
                                         : ColourMode::kSixteen});
    // The attribute's high half, blinking and background, picks the row, and its low half, the
    // foreground, picks the column.
    for (int attribute = 0; attribute < 256; ++attribute) {
      screen.Put(attribute / 16, attribute % 16, 'A',
                 static_cast<std::uint8_t>(attribute));
    }
    TerminalModel model(16, 16);
    model.Feed(screen.Render());
    ExpectShows(screen, model, truecolour);
  }
}

// On a terminal that lacks them, the renderer does without erasing in the
// background colour, ECH, CHA and VPA: the blanks are written.
TEST(ScreenRendererTest, WithoutEraseOrAddressingEveryCellIsWritten) {
  Screen screen(20, 3,
                {.background_colour_erase = false,
                 .erase_characters = false,
                 .column_address = false,
                 .row_address = false});
  screen.Fill();
  screen.Text(1, 2, "? 1,3");
  std::string out = screen.Render();
  TerminalModel model(20, 3,
                      {.bce = false, .ech = false, .cha = false, .vpa = false});
  model.Feed(out);
  ExpectShows(screen, model);
  // Back along the row and down to a row below: no CHA, no VPA.
  screen.Text(1, 2, "?");
  screen.Text(1, 1, "x");
  screen.Text(2, 15, "y");
  out = screen.Render();
  model.Feed(out);
  ExpectShows(screen, model);
}

TEST(ScreenRendererTest, RandomUpdatesAlwaysShowDisplayMemory) {
  for (const int terminal : {0, 1, 2, 3}) {
    // 16 colours or true colour; bare line feeds; a terminal that knows
    // neither erase in the background colour nor ECH, CHA and VPA.
    const bool truecolour = terminal == 1 || terminal == 3;
    const bool bare_line_feed = terminal == 2;
    const bool minimal = terminal == 3;
    {
      std::mt19937 random(static_cast<unsigned>(terminal) + 1);
      const int width = 30;
      const int height = 8;
      Screen screen(width, height,
                    {.colours = truecolour ? ColourMode::kTrueColour
                                           : ColourMode::kSixteen,
                     .background_colour_erase = !minimal,
                     .erase_characters = !minimal,
                     .column_address = !minimal,
                     .row_address = !minimal,
                     .bare_line_feed = bare_line_feed,
                     .cursor_colour = true});
      TerminalModel model(
          width, height,
          {.bce = !minimal, .ech = !minimal, .cha = !minimal, .vpa = !minimal});
      const std::uint8_t attributes[] = {0x1F, 0x1F, 0x1F, 0x07, 0x9E, 0x4F};
      for (int step = 0; step < 400; ++step) {
        const int edits = static_cast<int>(random() % 6);
        for (int e = 0; e < edits; ++e) {
          const int row = static_cast<int>(random() % height);
          const int column = static_cast<int>(random() % width);
          const std::uint8_t attribute = attributes[random() % 6];
          switch (random() % 4) {
            case 0:  // one character
              screen.Put(row, column, static_cast<std::uint8_t>(random()),
                         attribute);
              break;
            case 1:  // a run of blanks
              for (int c = column; c < width && c < column + 15; ++c) {
                screen.Put(row, c, ' ', attribute);
              }
              break;
            case 2:  // a word
              screen.Text(row, column,
                          std::string_view("Total Time")
                              .substr(0, static_cast<std::size_t>(
                                             std::min(10, width - column))),
                          attribute);
              break;
            default:  // blank to the end of the screen
              if (random() % 8 == 0) {
                for (int r = row; r < height; ++r) {
                  for (int c = 0; c < width; ++c) screen.Put(r, c, ' ');
                }
              }
          }
        }
        // Now and then the terminal's state is lost (a resize, a stop).
        if (step % 97 == 96) screen.renderer.ForgetScreen();
        if (step % 89 == 88) {
          screen.renderer.CursorGivenBack();
          model.Feed("\x1b[0 q\x1b[?25h\x1b]112\x1b\\");
        }
        const CursorRequest cursor{.row = static_cast<int>(random() % height),
                                   .column = static_cast<int>(random() % width),
                                   .visible = random() % 2 == 0,
                                   .style = random() % 2 == 0 ? 1 : 3};
        model.Feed(screen.Render(cursor));
        ExpectShows(screen, model, truecolour);
        if (cursor.visible) {
          ASSERT_EQ(model.row(), cursor.row) << step;
          ASSERT_EQ(model.column(), cursor.column) << step;
          EXPECT_EQ(model.cursor_style(), cursor.style);
          const auto index =
              static_cast<std::size_t>(cursor.row * width + cursor.column);
          if (screen.written[index] != 0) {
            EXPECT_EQ(model.cursor_colour(),
                      kCgaColours[screen.cells[index].attribute & 15])
                << step;
          }
        }
        EXPECT_EQ(model.cursor_visible(), cursor.visible);
        if (testing::Test::HasFailure()) return;
      }
    }
  }
}

}  // namespace
}  // namespace kalendrix
