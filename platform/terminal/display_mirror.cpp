#include "platform/terminal/display_mirror.hpp"

#include <algorithm>
#include <cstring>

#include "platform/terminal/fd_io.hpp"
#include "platform/terminal/tty_modes.hpp"

namespace kalendrix {
namespace {

constexpr int kMaxSide = 255;

}  // namespace

DisplayMirror::DisplayMirror() : renderer_(80, 25) {}

void DisplayMirror::Open(int fd, RendererOptions options) {
  fd_ = fd;
  int columns = width_;
  int rows = height_;
  const bool sized = TerminalSize(fd_, columns, rows);
  if (sized) {
    width_ = std::min(columns, kMaxSide);
    height_ = std::min(rows, kMaxSide);
  }
  cells_.assign(static_cast<std::size_t>(width_ * height_), Cell{});
  written_.assign(cells_.size(), 0);
  renderer_ = ScreenRenderer(width_, height_, options);
  if (sized) renderer_.SetTerminalSize(columns, rows);
  frame_.reserve(16 * 1024);
}

Cell DisplayMirror::GetCell(int row, int column) const {
  if (cells_.empty()) return {};
  if (row < 0 || row >= height_ || column < 0 || column >= width_) return {};
  return cells_[Index(row, column)];
}

void DisplayMirror::PutCell(int row, int column, Cell cell) {
  if (cells_.empty()) return;
  if (row < 0 || row >= height_ || column < 0 || column >= width_) return;
  const std::size_t index = Index(row, column);
  cells_[index] = cell;
  written_[index] = 1;
  any_written_ = true;
}

void DisplayMirror::ScrollCells(int top, int left, int bottom, int right,
                                int lines, std::uint8_t attribute) {
  top = std::max(top, 0);
  left = std::max(left, 0);
  bottom = std::min(bottom, height_ - 1);
  right = std::min(right, width_ - 1);
  if (top > bottom || left > right) return;
  const int rows = bottom - top + 1;
  if (lines <= 0 || lines >= rows) lines = rows;
  const auto span = static_cast<std::size_t>(right - left + 1);
  const auto moved = static_cast<std::size_t>(rows - lines);
  if (span == static_cast<std::size_t>(width_)) {
    // Whole rows lie one after another: one block move for the rows that
    // stay, one fill for those blanked.
    Cell* first = &cells_[Index(top, 0)];
    std::memmove(first, first + lines * width_, moved * span * sizeof(Cell));
    std::fill_n(first + moved * span, static_cast<std::size_t>(lines) * span,
                Cell{' ', attribute});
    std::memset(&written_[Index(top, 0)], 1,
                static_cast<std::size_t>(rows) * span);
  } else {
    for (int row = top; row <= bottom; ++row) {
      Cell* target = &cells_[Index(row, left)];
      if (row + lines <= bottom) {
        std::memmove(target, &cells_[Index(row + lines, left)],
                     span * sizeof(Cell));
      } else {
        std::fill_n(target, span, Cell{' ', attribute});
      }
      std::memset(&written_[Index(row, left)], 1, span);
    }
  }
  any_written_ = true;
}

void DisplayMirror::SetCursorPosition(int row, int column) {
  cursor_row_ = std::clamp(row, 0, height_ - 1);
  cursor_column_ = std::clamp(column, 0, width_ - 1);
  cursor_placed_ = true;
}

void DisplayMirror::SetCursorShape(std::uint16_t shape) {
  cursor_shape_ = shape;
  cursor_shape_set_ = true;
}

void DisplayMirror::Bell() {
  if (fd_ >= 0) pending_.push_back('\a');
}

void DisplayMirror::Resized() {
  if (fd_ < 0) return;
  int columns = renderer_.terminal_columns();
  int rows = renderer_.terminal_rows();
  TerminalSize(fd_, columns, rows);
  renderer_.SetTerminalSize(columns, rows);
  if (any_written_) {
    // The terminal may have moved, cut or kept the old lines as it liked:
    // start from a clear screen and draw display memory again.
    pending_.append("\x1b[0m\x1b[H\x1b[2J");
    renderer_.ForgetScreen();
  }
}

bool DisplayMirror::Draw(std::string_view before, bool final,
                         std::string_view after) {
  frame_.clear();
  frame_.append(pending_);
  pending_.clear();
  if (!before.empty()) {
    // The screen is drawn over the text, wherever it landed.
    frame_.append(before);
    renderer_.ForgetScreen();
  }
  CursorRequest cursor{.row = cursor_row_,
                       .column = cursor_column_,
                       .placed = cursor_placed_,
                       .visible = (cursor_shape_ & 0x2000) == 0,
                       .style = cursor_shape_set_ ? CursorStyleOf(cursor_shape_)
                                                  : kCursorStyleDefault};
  if (final) {
    cursor.visible = true;
    cursor.style = kCursorStyleDefault;
    cursor.own_colour = true;
  }
  renderer_.Render(cells_, written_, cursor, frame_);
  if (final) {
    renderer_.ResetColours(frame_);
    frame_.append(after);
  }
  return frame_.empty() || WriteAll(fd_, frame_);
}

}  // namespace kalendrix
