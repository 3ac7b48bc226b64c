#include "platform/windows/console_cells.hpp"

#include <algorithm>

#include "platform/kit/cp437.hpp"

namespace kalendrix {

CHAR_INFO ConsoleCell(Cell cell) {
  CHAR_INFO info{};
  const char32_t glyph =
      cell.character == 0 ? U' ' : Cp437ToUnicode(cell.character);
  info.Char.UnicodeChar = static_cast<WCHAR>(glyph);
  info.Attributes = cell.attribute;
  return info;
}

void ConsoleCells(std::span<const Cell> cells, std::span<CHAR_INFO> out) {
  const std::size_t count = std::min(cells.size(), out.size());
  for (std::size_t i = 0; i < count; ++i) out[i] = ConsoleCell(cells[i]);
}

CONSOLE_CURSOR_INFO ConsoleCursor(std::uint16_t shape) {
  constexpr int kCellLines = 8;
  const int start = (shape >> 8) & 0x1F;
  const int end = shape & 0x1F;
  CONSOLE_CURSOR_INFO info{};
  info.bVisible = (shape & 0x2000) == 0;
  // A start line after the end line wraps round on the CGA and fills the
  // cell; so does a start beyond the cell.
  int lines = kCellLines;
  if (start <= end && start < kCellLines) {
    lines = std::min(end, kCellLines - 1) - start + 1;
  }
  info.dwSize = static_cast<DWORD>((lines * 100 + kCellLines - 1) / kCellLines);
  return info;
}

}  // namespace kalendrix
