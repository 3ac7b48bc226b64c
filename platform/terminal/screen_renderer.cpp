#include "platform/terminal/screen_renderer.hpp"

#include <algorithm>
#include <array>
#include <climits>

#include "platform/kit/cga_palette.hpp"
#include "platform/kit/cp437.hpp"
#include "platform/terminal/decimal_digits.hpp"

namespace kalendrix {
namespace {

// Write-through is tried for gaps up to this many cells; beyond it a cursor
// move is always shorter.
constexpr int kMaxWriteThrough = 8;
// Bare line feeds and backspaces are tried up to this many.
constexpr int kMaxRepeatedMove = 4;

void AppendNumber(int n, std::string& out) {
  out.append(DecimalDigits(n).view());
}

int DigitCount(int n) {
  int count = 1;
  while (n >= 10) {
    n /= 10;
    ++count;
  }
  return count;
}

void AppendRgb(const char* lead, int colour, std::string& out) {
  const std::uint32_t rgb = kCgaPalette[static_cast<std::size_t>(colour)];
  out.append(lead);
  AppendNumber(static_cast<int>(rgb >> 16), out);
  out.push_back(';');
  AppendNumber(static_cast<int>((rgb >> 8) & 0xFF), out);
  out.push_back(';');
  AppendNumber(static_cast<int>(rgb & 0xFF), out);
}

// SGR numbers its eight colours red = 1, blue = 4; the CGA the other way
// round (blue = 1, red = 4).
constexpr std::array<int, 8> kSgrColour = {0, 4, 2, 6, 1, 5, 3, 7};

int Foreground(std::uint8_t attribute) { return attribute & 0x0F; }
int Background(std::uint8_t attribute) { return (attribute >> 4) & 0x07; }
bool Blinking(std::uint8_t attribute) { return (attribute & 0x80) != 0; }

}  // namespace

// A short control sequence built on the stack, so that choosing between
// cursor moves allocates nothing.
class ScreenRenderer::Sequence {
 public:
  void Add(char c) {
    if (size_ < kCapacity) {
      data_[size_++] = c;
    } else {
      overflow_ = true;
    }
  }
  void Add(std::string_view text) {
    for (const char c : text) Add(c);
  }
  void AddNumber(int n) { Add(DecimalDigits(n).view()); }
  // A CSI sequence with one parameter, which is left out when it is 1 (the
  // default of the cursor moves).
  void AddMove(int n, char final) {
    Add("\x1b[");
    if (n != 1) AddNumber(n);
    Add(final);
  }
  void Repeat(char c, int times) {
    for (int i = 0; i < times; ++i) Add(c);
  }
  int size() const { return overflow_ ? INT_MAX : size_; }
  std::string_view view() const { return std::string_view(data_, size_); }
  void Append(const Sequence& other) { Add(other.view()); }

 private:
  static constexpr int kCapacity = 64;
  char data_[kCapacity];
  int size_ = 0;
  bool overflow_ = false;
};

// The absolute move, which always works.
ScreenRenderer::Sequence ScreenRenderer::AbsoluteMove(int row, int column) {
  Sequence move;
  move.Add("\x1b[");
  if (row > 0) move.AddNumber(row + 1);
  if (column > 0) {
    move.Add(';');
    move.AddNumber(column + 1);
  }
  move.Add('H');
  return move;
}

// Keeps the shortest of the moves offered; of two as short, the first.
class ScreenRenderer::ShortestMove {
 public:
  explicit ShortestMove(const Sequence& first) : best_(first) {}
  void Offer(const Sequence& candidate) {
    if (candidate.size() < best_.size()) best_ = candidate;
  }
  const Sequence& best() const { return best_; }

 private:
  Sequence best_;
};

int CursorStyleOf(std::uint16_t shape) {
  const int start_line = (shape >> 8) & 0x1F;
  return start_line >= 6 ? kCursorStyleBlinkingUnderline
                         : kCursorStyleBlinkingBlock;
}

ScreenRenderer::ScreenRenderer(int width, int height, RendererOptions options)
    : width_(width),
      height_(height),
      options_(options),
      terminal_columns_(width),
      terminal_rows_(height),
      shadow_(static_cast<std::size_t>(width) *
              static_cast<std::size_t>(height)) {}

void ScreenRenderer::SetTerminalSize(int columns, int rows) {
  terminal_columns_ = std::max(1, columns);
  terminal_rows_ = std::max(1, rows);
}

void ScreenRenderer::ForgetScreen() {
  for (ShadowCell& cell : shadow_) cell.known = false;
  position_known_ = false;
  attribute_known_ = false;
}

void ScreenRenderer::CursorGivenBack() {
  cursor_visible_ = 1;
  cursor_style_ = kCursorStyleDefault;
  cursor_colour_ = -1;
}

bool ScreenRenderer::IsBlank(const Cell& cell) {
  return Cp437Glyph(cell.character) == " ";
}

bool ScreenRenderer::NeedsDraw(std::size_t index) const {
  if (written_[index] == 0) return false;
  const ShadowCell& shown = shadow_[index];
  return !shown.known || shown.cell != cells_[index];
}

void ScreenRenderer::Remember(int row, int from_column, int to_column) {
  const std::size_t base =
      static_cast<std::size_t>(row) * static_cast<std::size_t>(width_);
  for (int column = from_column; column < to_column; ++column) {
    const std::size_t index = base + static_cast<std::size_t>(column);
    shadow_[index] = ShadowCell{cells_[index], true};
  }
}

void ScreenRenderer::AppendGlyph(std::uint8_t character, std::string& out) {
  out.append(GlyphIn(options_.charset, character));
}

void ScreenRenderer::MoveTo(int row, int column, std::string& out) {
  if (position_known_ && row == cursor_row_ && column == cursor_column_) {
    return;
  }
  ShortestMove moves(AbsoluteMove(row, column));
  if (position_known_) {
    const int rows_down = row - cursor_row_;
    // Straight up or down first, keeping the column, then along the row.
    OfferAlongRow(row, cursor_column_, column, rows_down == 0,
                  VerticalMove(row, rows_down), moves);
    OfferLineStarts(rows_down, column, moves);
  }
  out.append(moves.best().view());
  position_known_ = true;
  cursor_row_ = row;
  cursor_column_ = column;
}

ScreenRenderer::Sequence ScreenRenderer::VerticalMove(int row,
                                                      int rows_down) const {
  Sequence vertical;
  if (rows_down < 0) {
    vertical.AddMove(-rows_down, 'A');
  } else if (rows_down > 0) {
    vertical.AddMove(rows_down, 'B');
    if (options_.bare_line_feed && rows_down <= kMaxRepeatedMove) {
      Sequence feeds;
      feeds.Repeat('\n', rows_down);
      if (feeds.size() < vertical.size()) vertical = feeds;
    }
  }
  if (rows_down != 0 && options_.row_address) {
    Sequence line;
    line.AddMove(row + 1, 'd');
    if (line.size() < vertical.size()) vertical = line;
  }
  return vertical;
}

void ScreenRenderer::OfferAlongRow(int row, int from, int column,
                                   bool may_write_through,
                                   const Sequence& prefix,
                                   ShortestMove& moves) const {
  if (from == column) {
    moves.Offer(prefix);
    return;
  }
  if (column > from) {
    Sequence forward = prefix;
    forward.AddMove(column - from, 'C');
    moves.Offer(forward);
    Sequence through = prefix;
    if (may_write_through && AddWriteThrough(row, from, column, through)) {
      moves.Offer(through);
    }
  } else {
    const int back = from - column;
    if (back <= kMaxRepeatedMove) {
      Sequence backspaces = prefix;
      backspaces.Repeat('\b', back);
      moves.Offer(backspaces);
    }
    Sequence backward = prefix;
    backward.AddMove(back, 'D');
    moves.Offer(backward);
  }
  if (options_.column_address) {
    Sequence absolute = prefix;
    absolute.AddMove(column + 1, 'G');
    moves.Offer(absolute);
  }
  Sequence from_start = prefix;
  from_start.Add('\r');
  if (column > 0) from_start.AddMove(column, 'C');
  moves.Offer(from_start);
}

bool ScreenRenderer::AddWriteThrough(int row, int from, int column,
                                     Sequence& move) const {
  if (column - from > kMaxWriteThrough || !attribute_known_) return false;
  // Writing the cells in between again moves the cursor too, when the
  // terminal already shows them in the current colours.
  const std::size_t base =
      static_cast<std::size_t>(row) * static_cast<std::size_t>(width_);
  for (int c = from; c < column; ++c) {
    const std::size_t index = base + static_cast<std::size_t>(c);
    const ShadowCell& shown = shadow_[index];
    if (!shown.known || shown.cell != cells_[index] ||
        shown.cell.attribute != attribute_) {
      return false;
    }
    move.Add(GlyphIn(options_.charset, shown.cell.character));
  }
  return true;
}

void ScreenRenderer::OfferLineStarts(int rows_down, int column,
                                     ShortestMove& moves) const {
  // Carriage return and line feeds reach column 1 of a lower row whether
  // or not the terminal adds a CR to each line feed.
  if (rows_down <= 0 || rows_down > kMaxRepeatedMove) return;
  Sequence feeds;
  feeds.Add('\r');
  feeds.Repeat('\n', rows_down);
  if (column > 0) feeds.AddMove(column, 'C');
  moves.Offer(feeds);
}

void ScreenRenderer::SetAttribute(std::uint8_t attribute, std::string& out) {
  if (attribute_known_ && attribute_ == attribute) return;
  const bool truecolour = options_.colours == ColourMode::kTrueColour;
  // With eight colours the bright ones are the dark ones in bold, and bold
  // goes only with everything else.
  const bool by_bold = options_.bright_by_bold && !truecolour;
  const bool bright = Foreground(attribute) >= 8;
  const bool fresh =
      !attribute_known_ || (by_bold && Foreground(attribute_) >= 8 && !bright);
  out.append("\x1b[");
  bool first = true;
  const auto separate = [&first, &out] {
    if (!first) out.push_back(';');
    first = false;
  };
  if (fresh) {
    // Whatever the terminal had (bold, underline, its own colours) goes.
    out.push_back('0');
    first = false;
  }
  const int foreground = Foreground(attribute);
  if (by_bold && bright && (fresh || Foreground(attribute_) < 8)) {
    separate();
    out.push_back('1');
  }
  const int shown_foreground = Foreground(attribute_);
  if (fresh || (by_bold ? foreground % 8 != shown_foreground % 8
                        : foreground != shown_foreground)) {
    separate();
    if (by_bold) {
      AppendNumber(30 + kSgrColour[static_cast<std::size_t>(foreground % 8)],
                   out);
    } else if (truecolour) {
      AppendRgb("38;2;", foreground, out);
    } else {
      AppendNumber((foreground < 8 ? 30 : 90) +
                       kSgrColour[static_cast<std::size_t>(foreground % 8)],
                   out);
    }
  }
  const int background = Background(attribute);
  if (fresh || background != Background(attribute_)) {
    separate();
    if (truecolour) {
      AppendRgb("48;2;", background, out);
    } else {
      AppendNumber(40 + kSgrColour[static_cast<std::size_t>(background)], out);
    }
  }
  if (fresh ? Blinking(attribute)
            : Blinking(attribute) != Blinking(attribute_)) {
    separate();
    out.append(Blinking(attribute) ? "5" : "25");
  }
  out.push_back('m');
  attribute_known_ = true;
  attribute_ = attribute;
  colours_set_ = true;
}

long ScreenRenderer::BlankScreenTailStart() const {
  const int visible_width = std::min(width_, terminal_columns_);
  const int visible_height = std::min(height_, terminal_rows_);
  const auto index_of = [this](int row, int column) {
    return static_cast<std::size_t>(row) * static_cast<std::size_t>(width_) +
           static_cast<std::size_t>(column);
  };
  const std::size_t last = index_of(visible_height - 1, visible_width - 1);
  if (written_[last] == 0 || !IsBlank(cells_[last])) return -1;
  const std::uint8_t attribute = cells_[last].attribute;
  long start = static_cast<long>(visible_height) * visible_width;
  for (int row = visible_height - 1; row >= 0; --row) {
    for (int column = visible_width - 1; column >= 0; --column) {
      const std::size_t index = index_of(row, column);
      if (written_[index] == 0 || !IsBlank(cells_[index]) ||
          cells_[index].attribute != attribute) {
        return start;
      }
      start = static_cast<long>(row) * visible_width + column;
    }
  }
  return start;
}

void ScreenRenderer::Render(std::span<const Cell> cells,
                            std::span<const std::uint8_t> written,
                            const CursorRequest& cursor, std::string& out) {
  cells_ = cells;
  written_ = written;
  // Hide the cursor before drawing, so it does not travel across the screen.
  if (!cursor.visible && cursor_visible_ != 0) {
    out.append("\x1b[?25l");
    cursor_visible_ = 0;
  }
  const int visible_width = std::min(width_, terminal_columns_);
  const int visible_height = std::min(height_, terminal_rows_);
  const bool erase = options_.background_colour_erase;
  // Erasing to the end of a line or of the screen reaches the terminal's
  // edge, so it is used only where display memory reaches it too.
  const bool full_width = visible_width == terminal_columns_;
  const bool full_screen = full_width && visible_height == terminal_rows_;
  bool screen_tail_known = false;
  long screen_tail = -1;
  bool done = false;

  for (int row = 0; row < visible_height && !done; ++row) {
    const std::size_t row_base =
        static_cast<std::size_t>(row) * static_cast<std::size_t>(width_);
    for (int column = 0; column < visible_width; ++column) {
      const std::size_t index = row_base + static_cast<std::size_t>(column);
      if (!NeedsDraw(index)) continue;
      const Cell cell = cells[index];
      if (erase && IsBlank(cell)) {
        if (full_screen) {
          if (!screen_tail_known) {
            screen_tail = BlankScreenTailStart();
            screen_tail_known = true;
          }
          const long position = static_cast<long>(row) * visible_width + column;
          if (screen_tail >= 0 && position >= screen_tail) {
            // All that is left to draw is blank: erase to the end of the
            // screen, unless only a few cells of it need drawing.
            int needed = 0;
            for (int r = row; r < visible_height && needed <= 3; ++r) {
              for (int c = r == row ? column : 0;
                   c < visible_width && needed <= 3; ++c) {
                if (NeedsDraw(static_cast<std::size_t>(r) *
                                  static_cast<std::size_t>(width_) +
                              static_cast<std::size_t>(c))) {
                  ++needed;
                }
              }
            }
            if (needed > 3) {
              MoveTo(row, column, out);
              SetAttribute(cell.attribute, out);
              out.append("\x1b[J");
              Remember(row, column, visible_width);
              for (int r = row + 1; r < visible_height; ++r) {
                Remember(r, 0, visible_width);
              }
              done = true;
              break;
            }
          }
        }
        // The run of written blanks in this attribute, and the last cell of
        // it that needs drawing.
        int end = column;
        int last = column;
        while (end < visible_width) {
          const std::size_t at = row_base + static_cast<std::size_t>(end);
          if (written[at] == 0 || !IsBlank(cells[at]) ||
              cells[at].attribute != cell.attribute) {
            break;
          }
          if (NeedsDraw(at)) last = end;
          ++end;
        }
        const int count = last - column + 1;
        if (full_width && end == visible_width && count > 3) {
          MoveTo(row, column, out);
          SetAttribute(cell.attribute, out);
          out.append("\x1b[K");
          Remember(row, column, visible_width);
          break;
        }
        // ECH leaves the cursor where it was, so the next cell costs a move.
        if (options_.erase_characters &&
            count > 3 + (count == 1 ? 0 : DigitCount(count)) + 4) {
          MoveTo(row, column, out);
          SetAttribute(cell.attribute, out);
          out.append("\x1b[");
          AppendNumber(count, out);
          out.push_back('X');
          Remember(row, column, column + count);
          column += count - 1;
          continue;
        }
      }
      MoveTo(row, column, out);
      SetAttribute(cell.attribute, out);
      AppendGlyph(cell.character, out);
      Remember(row, column, column + 1);
      cursor_column_ = column + 1;
      // After the last column the terminal's cursor waits to wrap; where it
      // then is differs between terminals.
      if (cursor_column_ >= terminal_columns_) position_known_ = false;
    }
  }

  if (options_.cursor_colour && cursor.own_colour && cursor_colour_ >= 0) {
    out.append(kCursorColourReset);
    cursor_colour_ = -1;
  }
  if (cursor.visible) {
    if (cursor.placed) {
      const int row = std::clamp(cursor.row, 0, visible_height - 1);
      const int column = std::clamp(cursor.column, 0, visible_width - 1);
      MoveTo(row, column, out);
      const std::size_t index =
          static_cast<std::size_t>(row) * static_cast<std::size_t>(width_) +
          static_cast<std::size_t>(column);
      // A cell the program never wrote keeps whatever colour the cursor has.
      if (options_.cursor_colour && !cursor.own_colour && written[index] != 0 &&
          Foreground(cells[index].attribute) != cursor_colour_) {
        cursor_colour_ = Foreground(cells[index].attribute);
        AppendCursorColour(cursor_colour_, out);
      }
    }
    if (cursor_style_ != cursor.style) {
      AppendCursorStyle(cursor.style, out);
      cursor_style_ = cursor.style;
    }
    if (cursor_visible_ != 1) {
      out.append("\x1b[?25h");
      cursor_visible_ = 1;
    }
  }
  cells_ = {};
  written_ = {};
}

void ScreenRenderer::ResetColours(std::string& out) {
  if (!colours_set_) return;
  out.append("\x1b[0m");
  colours_set_ = false;
  attribute_known_ = false;
}

void ScreenRenderer::AppendCursorColour(int colour, std::string& out) const {
  // The CGA's colour in both colour modes: the 16 colours of SGR have no
  // name in OSC 12, and the terminals' own bright white, the dialogue's
  // text, is the CGA's.
  static constexpr char kHex[] = "0123456789abcdef";
  const std::uint32_t rgb = kCgaPalette[static_cast<std::size_t>(colour)];
  out.append("\x1b]12;rgb:");
  for (int shift = 16; shift >= 0; shift -= 8) {
    const std::uint32_t part = (rgb >> shift) & 0xFF;
    out.push_back(kHex[part >> 4]);
    out.push_back(kHex[part & 0x0F]);
    if (shift > 0) out.push_back('/');
  }
  out.append("\x1b\\");
}

void ScreenRenderer::AppendCursorStyle(int style, std::string& out) const {
  if (options_.linux_cursor_shapes) {
    // The console's sizes: 0 its default, 2 an underline, 6 a full block.
    out.append(style == kCursorStyleDefault             ? "\x1b[?0c"
               : style >= kCursorStyleBlinkingUnderline ? "\x1b[?2c"
                                                        : "\x1b[?6c");
    return;
  }
  int number = style;
  if (style == kCursorStyleDefault && own_cursor_style_ >= 0) {
    number = own_cursor_style_;
  } else if (style == kCursorStyleDefault && options_.steady_block_own_cursor) {
    number = kCursorStyleSteadyBlock;
  }
  out.append("\x1b[");
  AppendNumber(number, out);
  out.append(" q");
}

}  // namespace kalendrix
