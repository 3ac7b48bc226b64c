// The text screen as the dialogue sees it: display cells with one current
// colour attribute, a cursor with a pending wrap, and the band of rows (the
// viewport) inside which line ends scroll. Every printed character and line
// end reaches the display through PutChar and NewLine.
#pragma once

#include <cstdint>
#include <optional>

#include "platform/platform.hpp"
#include "runtime/direct_console_output.hpp"
#include "runtime/messages.hpp"
#include "runtime/run_frame.hpp"

namespace kalendrix {

// The 8-bit cell colour: foreground in bits 0-3, background in bits 4-6,
// bit 7 for a blinking foreground (colour numbers 16 to 31).
using TextAttribute = std::uint8_t;

// First and last row (from 1) of the band in which line ends scroll.
struct TextViewport {
  int top = 1;
  int bottom = 24;
};

class TextScreen final : public RunScreen {
 public:
  // Takes over the console's video as found: its size, cursor and cursor
  // shape. Nothing is drawn. The bell goes through direct console output.
  // `output_redirected` is the run's flag: with standard output redirected
  // the viewport cannot be set.
  TextScreen(Video& video, DirectConsoleOutput& console, ErrorRaiser& errors,
             bool output_redirected);

  // --- The operations of the dialogue's screen set-up.
  // Only mode 0, colour text on the whole display, is known.
  void SelectTextMode(int mode);
  // The border is checked, but no display of the program has one to show.
  void SetColours(std::optional<int> foreground, std::optional<int> background,
                  std::optional<int> border = std::nullopt);
  // Without a kind the viewport and the bottom row (unless it holds the key
  // labels) are blanked; kind 2 blanks the viewport alone.
  void ClearScreen(std::optional<int> kind = std::nullopt);
  void SetTextViewport(int top, int bottom);
  void SoundBell();

  // --- Characters, line ends and the cursor.
  void PutChar(std::uint8_t character);
  void NewLine();
  void ScrollViewport();
  void PlaceCursor(int row, int column);
  void ShowCursor(bool insert);
  void HideCursor();
  // The end of the run: the viewport back to its start rows, the cursor shown
  // with its start shape at the tracked output position.
  void RestoreStartScreen() override;
  // A line end written by direct console output (the fatal report, the key
  // wait): the tracked position goes to column 1 of the next row, staying on
  // the viewport's bottom row when it is already there.
  void TrackLineEnd() override;

  // --- State.
  int width() const { return width_; }
  int height() const { return height_; }
  int cursor_row() const { return row_; }
  // 1 to width() + 1; width() + 1 is the pending move to the next row.
  int cursor_column() const { return column_; }
  const TextViewport& viewport() const { return viewport_; }
  TextAttribute attribute() const { return attribute_; }
  int foreground() const { return foreground_; }
  int background() const { return background_; }
  // True once any screen step has run.
  bool used() const override { return used_; }
  // While the function-key label line is shown, the full clears keep the
  // bottom row.
  bool key_label_line() const { return key_label_line_; }
  void set_key_label_line(bool shown) { key_label_line_ = shown; }

 private:
  void PutPrintable(std::uint8_t character);
  [[noreturn]] void Refuse();
  // Every screen step begins here; the first one takes over the display.
  void BeginStep() {
    if (!used_) FirstStep();
  }
  void FirstStep();
  void BlankRows(int top, int bottom);
  void BlankBottomRow();
  void SyncCursor();

  Video& video_;
  DirectConsoleOutput& console_;
  ErrorRaiser& errors_;
  bool output_redirected_;
  // Whether anything shows the display (Video::Shown).
  bool shown_;
  int width_;
  int height_;
  int row_ = 1;
  int column_ = 1;
  TextViewport viewport_;
  int foreground_ = 7;
  int background_ = 0;
  TextAttribute attribute_ = 0x07;
  std::uint16_t start_cursor_shape_;
  bool start_scroll_pending_ = false;
  bool used_ = false;
  bool key_label_line_ = false;
};

}  // namespace kalendrix
