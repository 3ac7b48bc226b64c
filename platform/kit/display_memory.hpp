// Display memory of a PC text screen and its hardware cursor: the cells and
// the cursor as the program sets them, and which cells the program wrote
// since the back-end last showed them. Every back-end that shows a screen
// keeps its cells here and draws from it at each update.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "platform/platform.hpp"

namespace kalendrix {

class DisplayMemory {
 public:
  // Keeps nothing and reports 80 x 25: with no display, nothing reads the
  // cells, so none are stored.
  DisplayMemory() = default;

  // Keeps width x height blank cells (attribute 0x07), none written yet.
  void Keep(int width, int height);
  bool kept() const { return !cells_.empty(); }
  int width() const { return width_; }
  int height() const { return height_; }

  // Outside the screen, or with nothing kept: a blank cell, or no effect.
  Cell GetCell(int row, int column) const {
    if (!Inside(row, column)) return {};
    return cells_[Index(row, column)];
  }
  void PutCell(int row, int column, Cell cell) {
    if (!Inside(row, column)) return;
    const std::size_t index = Index(row, column);
    cells_[index] = cell;
    written_[index] = 1;
    any_written_ = true;
  }
  // As Platform::ScrollUp, cut to the screen. With nothing kept, a clear of
  // the viewport costs no more than this test.
  void ScrollUp(int top, int left, int bottom, int right, int lines,
                std::uint8_t attribute) {
    if (kept()) ScrollCells(top, left, bottom, right, lines, attribute);
  }

  // Clamped to the screen.
  void SetCursorPosition(int row, int column);
  int cursor_row() const { return cursor_row_; }
  int cursor_column() const { return cursor_column_; }
  // SetCursorPosition was called.
  bool cursor_placed() const { return cursor_placed_; }
  void SetCursorShape(std::uint16_t shape) {
    cursor_shape_ = shape;
    cursor_shape_set_ = true;
  }
  // kCursorUnderline until set.
  std::uint16_t cursor_shape() const { return cursor_shape_; }
  bool cursor_shape_set() const { return cursor_shape_set_; }

  // Row by row from the top left.
  std::span<const Cell> cells() const { return cells_; }
  // One entry per cell, non-zero where the program wrote since the last
  // ClearWritten: a PutCell, or a scroll over the cell.
  std::span<const std::uint8_t> written() const { return written_; }
  bool any_written() const { return any_written_; }
  bool RowWritten(int row) const;
  void ClearWritten();

 private:
  bool Inside(int row, int column) const {
    return kept() && row >= 0 && row < height_ && column >= 0 &&
           column < width_;
  }
  std::size_t Index(int row, int column) const {
    return static_cast<std::size_t>(row) * static_cast<std::size_t>(width_) +
           static_cast<std::size_t>(column);
  }
  void ScrollCells(int top, int left, int bottom, int right, int lines,
                   std::uint8_t attribute);

  int width_ = 80;
  int height_ = 25;
  std::vector<Cell> cells_;
  std::vector<std::uint8_t> written_;
  bool any_written_ = false;
  int cursor_row_ = 0;
  int cursor_column_ = 0;
  bool cursor_placed_ = false;
  std::uint16_t cursor_shape_ = kCursorUnderline;
  bool cursor_shape_set_ = false;
};

}  // namespace kalendrix
