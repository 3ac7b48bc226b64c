/*
 * Sizes and scrolls the screen's cells, clamps the cursor and tracks which cells were written.
 * Keep comes first: until then no cells exist and scrolls do nothing. Writes and scrolls then set
 * one flag per cell and one for the whole screen, which stay set until ClearWritten or another
 * Keep.
 */
#include "platform/kit/display_memory.hpp"

#include <algorithm>
#include <cstring>

namespace kalendrix {

void DisplayMemory::Keep(int width, int height) {
  width_ = std::max(width, 1);
  height_ = std::max(height, 1);
  const auto count =
      static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_);
  cells_.assign(count, Cell{});
  written_.assign(count, 0);
  any_written_ = false;
  SetCursorPosition(cursor_row_, cursor_column_);
  // Reset after the call above, which pulls the old cursor inside the new size but also marks it
  // as placed.
  cursor_placed_ = false;
}

void DisplayMemory::ScrollCells(int top, int left, int bottom, int right,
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
  const Cell blank{' ', attribute};
  if (span == static_cast<std::size_t>(width_)) {
    // Whole rows lie one after another: one block move for the rows that
    // stay, one fill for those blanked.
    Cell* first = &cells_[Index(top, 0)];
    std::memmove(first, first + lines * width_, moved * span * sizeof(Cell));
    std::fill_n(first + moved * span, static_cast<std::size_t>(lines) * span,
                blank);
    std::fill_n(&written_[Index(top, 0)], static_cast<std::size_t>(rows) * span,
                std::uint8_t{1});
  } else {
    // Goes from top to bottom so that each source row is read before it is overwritten.
    for (int row = top; row <= bottom; ++row) {
      Cell* target = &cells_[Index(row, left)];
      if (row + lines <= bottom) {
        std::memmove(target, &cells_[Index(row + lines, left)],
                     span * sizeof(Cell));
      } else {
        std::fill_n(target, span, blank);
      }
      std::fill_n(&written_[Index(row, left)], span, std::uint8_t{1});
    }
  }
  any_written_ = true;
}

void DisplayMemory::SetCursorPosition(int row, int column) {
  cursor_row_ = std::clamp(row, 0, height_ - 1);
  cursor_column_ = std::clamp(column, 0, width_ - 1);
  cursor_placed_ = true;
}

bool DisplayMemory::RowWritten(int row) const {
  if (!any_written_ || !Inside(row, 0)) return false;
  const auto begin =
      written_.begin() + static_cast<std::ptrdiff_t>(Index(row, 0));
  return std::find(begin, begin + width_, std::uint8_t{1}) != begin + width_;
}

void DisplayMemory::ClearWritten() {
  // With any_written_ false every flag is already 0, so the fill can be skipped.
  if (!any_written_) return;
  std::fill(written_.begin(), written_.end(), std::uint8_t{0});
  any_written_ = false;
}

}  // namespace kalendrix
