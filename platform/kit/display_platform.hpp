// A platform whose video is display memory: the video calls of Platform
// served by a DisplayMemory that the back-end shows (or, without a display,
// keeps nothing in). Each back-end adds the keyboard, the streams and the
// drawing of its own surface.
#pragma once

#include <cstdint>

#include "platform/kit/display_memory.hpp"
#include "platform/platform.hpp"

namespace kalendrix {

class DisplayPlatform : public Platform {
 public:
  int Width() const override { return memory_.width(); }
  int Height() const override { return memory_.height(); }
  bool Shown() const override { return memory_.kept(); }
  Cell GetCell(int row, int column) const override {
    return memory_.GetCell(row, column);
  }
  void PutCell(int row, int column, Cell cell) override {
    memory_.PutCell(row, column, cell);
  }
  void ScrollUp(int top, int left, int bottom, int right, int lines,
                std::uint8_t attribute) override {
    memory_.ScrollUp(top, left, bottom, right, lines, attribute);
  }
  void SetCursorPosition(int row, int column) override {
    memory_.SetCursorPosition(row, column);
  }
  int CursorRow() const override { return memory_.cursor_row(); }
  int CursorColumn() const override { return memory_.cursor_column(); }
  void SetCursorShape(std::uint16_t shape) override {
    memory_.SetCursorShape(shape);
  }
  std::uint16_t CursorShape() const override { return memory_.cursor_shape(); }

 protected:
  DisplayMemory memory_;
};

}  // namespace kalendrix
