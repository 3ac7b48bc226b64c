// Turns display memory into the bytes that make a terminal show it: the
// shortest cursor moves, colour changes only where the attribute changes,
// erases for runs of blanks, code page 437 glyphs in the terminal's
// character set, and the cursor's
// visibility and shape. It keeps a shadow copy of what the terminal shows, so
// each update sends only what changed; it never touches a terminal itself.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.hpp"
#include "platform/terminal/terminal_charset.hpp"

namespace kalendrix {

enum class ColourMode {
  kSixteen,    // SGR 30-37, 90-97 and 40-47
  kTrueColour  // the exact CGA palette as 24-bit SGR
};

struct RendererOptions {
  ColourMode colours = ColourMode::kSixteen;
  // The terminal fills erased cells with the current background colour, so a
  // run of blanks may be drawn with EL or ED, and with ECH where it knows
  // that.
  bool background_colour_erase = true;
  bool erase_characters = true;
  // The terminal has eight colours (Eterm): the bright foregrounds are
  // drawn as the dark ones in bold.
  bool bright_by_bold = false;
  // The terminal moves to a column (CHA, CSI n G) and to a row (VPA,
  // CSI n d) of the cursor's line; without them the cursor goes by CUP and
  // the relative moves.
  bool column_address = true;
  bool row_address = true;
  // A line feed moves straight down (no output processing adds a CR to it).
  bool bare_line_feed = false;
  // The Linux console's own cursor shape sequence (CSI ? n c) instead of
  // DECSCUSR, which that console does not know.
  bool linux_cursor_shapes = false;
  // DECSCUSR 0 is the DEC's blinking block, not the terminal's own cursor
  // (xterm, rxvt): the terminal's cursor is given back as their shipped
  // one, a steady block (DECSCUSR 2).
  bool steady_block_own_cursor = false;
  // The terminal's cursor colour can be set (OSC 12) and reset to its own
  // (OSC 112): the cursor then shows in the colour of the text of its cell,
  // as on a PC.
  bool cursor_colour = false;
  // The terminal's character set: glyphs in UTF-8, or one byte each.
  TerminalCharset charset = TerminalCharset::kUtf8;
};

// The bytes that give the cursor the terminal's own colour again.
inline constexpr std::string_view kCursorColourReset = "\x1b]112\x1b\\";

// Cursor styles in DECSCUSR numbering.
inline constexpr int kCursorStyleDefault = 0;
inline constexpr int kCursorStyleBlinkingBlock = 1;
inline constexpr int kCursorStyleSteadyBlock = 2;
inline constexpr int kCursorStyleBlinkingUnderline = 3;

// The terminal cursor style standing for a visible BIOS cursor shape: a
// cursor whose start line lies in the lower part of the cell is an
// underline, any taller one a block.
int CursorStyleOf(std::uint16_t shape);

// What the cursor should look like after an update. Rows and columns count
// from 0.
struct CursorRequest {
  int row = 0;
  int column = 0;
  // False while the program has never placed the cursor: it is then left
  // wherever the terminal has it.
  bool placed = true;
  bool visible = false;
  int style = kCursorStyleDefault;
  // The terminal's own cursor colour, as the terminal is given back; else
  // that of the text of the cell under the cursor.
  bool own_colour = false;
};

class ScreenRenderer {
 public:
  // `width` x `height` cells of display memory, shown on a terminal of the
  // same size until SetTerminalSize says otherwise.
  ScreenRenderer(int width, int height, RendererOptions options = {});

  // The terminal's size now. Cells beyond it are not drawn.
  void SetTerminalSize(int columns, int rows);

  // Nothing is known of what the terminal shows: every written cell is drawn
  // again at the next update, and the cursor position and colours are set
  // afresh. The cursor's visibility and shape are kept: a clear or other
  // output leaves them.
  void ForgetScreen();

  // The cursor was given back to the terminal meanwhile (shown, in the
  // terminal's own shape), as on a stop of the process.
  void CursorGivenBack();

  // Appends to `out` what brings the terminal from its shadow to `cells`
  // (row-major, width x height) and to the cursor asked for. Cells whose
  // `written` entry is 0 were never written by the program and are left as
  // the terminal has them. The shadow then holds the new state.
  void Render(std::span<const Cell> cells,
              std::span<const std::uint8_t> written,
              const CursorRequest& cursor, std::string& out);

  // Appends SGR 0 when the renderer has set any colours, so that what the
  // terminal writes next has its own default colours again.
  void ResetColours(std::string& out);
  // Something else may have changed the terminal's colours: the next
  // ResetColours resets them.
  void ColoursChanged() {
    colours_set_ = true;
    attribute_known_ = false;
  }

  // The terminal's own cursor style as it told it, in DECSCUSR numbering:
  // the style the terminal's own cursor is given back as, in place of the
  // rules of `steady_block_own_cursor`.
  void SetOwnCursorStyle(int style) { own_cursor_style_ = style; }

  // The bytes of a cursor style in the form this terminal understands.
  void AppendCursorStyle(int style, std::string& out) const;
  // The bytes that give the cursor the colour of text in `colour` (0-15).
  void AppendCursorColour(int colour, std::string& out) const;

  int terminal_columns() const { return terminal_columns_; }
  int terminal_rows() const { return terminal_rows_; }

 private:
  // What the terminal is known to show in a cell.
  struct ShadowCell {
    Cell cell;
    bool known = false;
  };

  bool NeedsDraw(std::size_t index) const;
  static bool IsBlank(const Cell& cell);
  // A short control sequence built on the stack, and the shortest of the
  // cursor moves offered.
  class Sequence;
  class ShortestMove;
  // Moves the terminal cursor to (row, column), the shortest way.
  void MoveTo(int row, int column, std::string& out);
  static Sequence AbsoluteMove(int row, int column);
  // From the cursor's row `rows_down` rows to `row`, keeping the column.
  Sequence VerticalMove(int row, int rows_down) const;
  // Offers the moves in `row` from column `from` to `column`, each after
  // `prefix`; writing the cells in between again only if
  // `may_write_through`.
  void OfferAlongRow(int row, int from, int column, bool may_write_through,
                     const Sequence& prefix, ShortestMove& moves) const;
  // Adds to `move` the glyphs of `row` from column `from` up to `column`
  // when the terminal shows them already in the current colours; false,
  // with `move` half made, when it does not.
  bool AddWriteThrough(int row, int from, int column, Sequence& move) const;
  // Offers a carriage return and line feeds to a row `rows_down` below.
  void OfferLineStarts(int rows_down, int column, ShortestMove& moves) const;
  void SetAttribute(std::uint8_t attribute, std::string& out);
  // The first column from which row `row` up to the visible right edge holds
  // only written blanks of the attribute of its last visible cell; the
  // visible width when it ends in anything else.
  int BlankTailStart(int row) const;
  // The index in terminal order (row * visible width + column) from which
  // the visible screen to its end holds only written blanks of one
  // attribute; -1 when there is no such tail.
  long BlankScreenTailStart() const;
  void Remember(int row, int from_column, int to_column);
  void AppendGlyph(std::uint8_t character, std::string& out);

  int width_;
  int height_;
  RendererOptions options_;
  int terminal_columns_;
  int terminal_rows_;
  std::vector<ShadowCell> shadow_;
  // The cells being drawn during Render.
  std::span<const Cell> cells_;
  std::span<const std::uint8_t> written_;

  // The terminal's cursor and colours as far as they are known.
  bool position_known_ = false;
  int cursor_row_ = 0;
  int cursor_column_ = 0;
  bool attribute_known_ = false;
  std::uint8_t attribute_ = 0;
  bool colours_set_ = false;
  // -1 unknown, 0 hidden, 1 shown. A program starts with the cursor shown.
  int cursor_visible_ = 1;
  // -1 unknown; else the DECSCUSR style shown. The terminal's own default at
  // start.
  int cursor_style_ = kCursorStyleDefault;
  // The text colour given to the cursor; -1 for the terminal's own, as at
  // start.
  int cursor_colour_ = -1;
  // The terminal's own cursor style as it told it; -1 while not told.
  int own_cursor_style_ = -1;
};

}  // namespace kalendrix
