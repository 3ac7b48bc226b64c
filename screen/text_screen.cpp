#include "screen/text_screen.hpp"

#include <algorithm>
#include <cstdlib>

namespace kalendrix {
namespace {

constexpr int kMaxForeground = 31;
constexpr int kMaxBackground = 15;
constexpr int kMaxBorder = 15;
constexpr int kTabStop = 8;

bool InRange(std::optional<int> value, int low, int high) {
  return !value || (*value >= low && *value <= high);
}

}  // namespace

TextScreen::TextScreen(Video& video, DirectConsoleOutput& console,
                       ErrorRaiser& errors, bool output_redirected)
    : video_(video),
      console_(console),
      errors_(errors),
      output_redirected_(output_redirected),
      shown_(video.Shown()),
      width_(video.Width()),
      height_(video.Height()),
      viewport_{1, std::max(1, video.Height() - 1)},
      start_cursor_shape_(video.CursorShape()) {
  row_ = std::clamp(video.CursorRow() + 1, 1, height_);
  column_ = std::clamp(video.CursorColumn() + 1, 1, width_);
  // A cursor found on the bottom row moves up a row; the rows above it
  // scroll to make room once the screen is first used.
  if (row_ == height_ && height_ > 1) {
    row_ = height_ - 1;
    start_scroll_pending_ = true;
  }
}

void TextScreen::Refuse() {
  errors_.FatalError(message::kIllegalFunctionCall);
  std::abort();  // FatalError never returns
}

void TextScreen::FirstStep() {
  // The cursor stays hidden from the first screen step on; only the line
  // editor shows it while it waits for a key.
  used_ = true;
  video_.SetCursorShape(kCursorHidden);
  if (start_scroll_pending_) {
    start_scroll_pending_ = false;
    video_.ScrollUp(0, 0, height_ - 2, width_ - 1, 1, attribute_);
  }
}

void TextScreen::SyncCursor() {
  // The console's own cursor position follows every change, as the PC's
  // cursor data did; the cursor stays hidden unless ShowCursor shows it.
  video_.SetCursorPosition(row_ - 1, std::min(column_, width_) - 1);
}

void TextScreen::SelectTextMode(int mode) {
  if (mode != 0) Refuse();
  BeginStep();
  // The display always shows colour text: nothing to switch.
}

void TextScreen::SetColours(std::optional<int> foreground,
                            std::optional<int> background,
                            std::optional<int> border) {
  if (!foreground && !background && !border) Refuse();
  if (!InRange(foreground, 0, kMaxForeground) ||
      !InRange(background, 0, kMaxBackground) ||
      !InRange(border, 0, kMaxBorder)) {
    Refuse();
  }
  BeginStep();
  if (foreground) foreground_ = *foreground;
  if (background) background_ = *background;
  attribute_ =
      static_cast<TextAttribute>((background_ % 8) * 16 + foreground_ % 16 +
                                 (foreground_ >= 16 ? 128 : 0));
}

void TextScreen::BlankRows(int top, int bottom) {
  video_.ScrollUp(top - 1, 0, bottom - 1, width_ - 1, 0, attribute_);
}

void TextScreen::BlankBottomRow() {
  for (int column = 0; column < width_; ++column) {
    video_.PutCell(height_ - 1, column, Cell{' ', attribute_});
  }
}

void TextScreen::ClearScreen(std::optional<int> kind) {
  if (kind && *kind != 2) Refuse();
  BeginStep();
  row_ = viewport_.top;
  column_ = 1;
  // With nothing shown, only the cursor's state goes back to the top: the
  // cells are never seen, and the console's cursor follows at the next
  // step that shows one.
  if (!shown_) return;
  BlankRows(viewport_.top, viewport_.bottom);
  if (!kind && !key_label_line_) BlankBottomRow();
  SyncCursor();
}

void TextScreen::SetTextViewport(int top, int bottom) {
  if (output_redirected_) return;
  if (top < 1 || top > bottom || bottom > height_) Refuse();
  BeginStep();
  viewport_ = {top, bottom};
  row_ = top;
  column_ = 1;
  SyncCursor();
}

void TextScreen::SoundBell() { console_.Write('\a'); }

void TextScreen::PutPrintable(std::uint8_t character) {
  if (column_ == width_ + 1) NewLine();
  video_.PutCell(row_ - 1, column_ - 1, Cell{character, attribute_});
  ++column_;
  SyncCursor();
}

void TextScreen::PutChar(std::uint8_t character) {
  BeginStep();
  switch (character) {
    case 7:
      SoundBell();
      return;
    case 9:
      do {
        PutPrintable(' ');
      } while ((column_ - 1) % kTabStop != 0);
      return;
    case 10:
    case 13:
      NewLine();
      return;
    case 11:
      row_ = viewport_.top;
      column_ = 1;
      break;
    case 12:
      ClearScreen(2);
      return;
    case 28:
      if (column_ < width_) {
        ++column_;
      } else if (row_ != viewport_.bottom && row_ < height_) {
        ++row_;
        column_ = 1;
      }
      break;
    case 29:
      if (column_ > 1) {
        --column_;
      } else if (row_ != viewport_.top && row_ > 1) {
        --row_;
        column_ = width_;
      }
      break;
    case 30:
      if (row_ > viewport_.top) --row_;
      break;
    case 31:
      if (row_ < viewport_.bottom) ++row_;
      break;
    default:
      PutPrintable(character);
      return;
  }
  SyncCursor();
}

void TextScreen::NewLine() {
  BeginStep();
  column_ = 1;
  if (row_ == height_) {
    row_ = viewport_.bottom;
    ScrollViewport();
  } else if (row_ == viewport_.bottom) {
    ScrollViewport();
  } else {
    ++row_;
  }
  SyncCursor();
}

void TextScreen::ScrollViewport() {
  const int lines = viewport_.top == viewport_.bottom ? 0 : 1;
  video_.ScrollUp(viewport_.top - 1, 0, viewport_.bottom - 1, width_ - 1, lines,
                  attribute_);
}

void TextScreen::PlaceCursor(int row, int column) {
  row_ = std::clamp(row, 1, height_);
  column_ = std::clamp(column, 1, width_ + 1);
  SyncCursor();
}

void TextScreen::ShowCursor(bool insert) {
  SyncCursor();
  video_.SetCursorShape(insert ? kCursorBlock : kCursorUnderline);
}

void TextScreen::HideCursor() { video_.SetCursorShape(kCursorHidden); }

void TextScreen::RestoreStartScreen() {
  viewport_ = {1, std::max(1, height_ - 1)};
  SyncCursor();
  video_.SetCursorShape(start_cursor_shape_);
}

void TextScreen::TrackLineEnd() {
  column_ = 1;
  if (row_ != viewport_.bottom && row_ < height_) ++row_;
}

}  // namespace kalendrix
