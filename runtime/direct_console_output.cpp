#include "runtime/direct_console_output.hpp"

namespace kalendrix {

void DirectConsoleOutput::LineFeed(int& row) {
  if (row + 1 < video_.Height()) {
    ++row;
    return;
  }
  // At the last row the whole screen moves up; the new row keeps the
  // colours of the row it replaces, as the driver blanks it with them.
  const int last = video_.Height() - 1;
  const std::uint8_t attribute = video_.GetCell(last, 0).attribute;
  video_.ScrollUp(0, 0, last, video_.Width() - 1, 1, attribute);
}

void DirectConsoleOutput::Write(std::uint8_t byte) {
  if (!host_.StdoutIsConsole()) {
    const char c = static_cast<char>(byte);
    output_.Write(std::string_view(&c, 1));
    return;
  }
  int row = video_.CursorRow();
  int column = video_.CursorColumn();
  switch (byte) {
    case '\a':
      video_.Bell();
      return;
    case '\r':
      column = 0;
      break;
    case '\n':
      LineFeed(row);
      break;
    case '\b':
      if (column > 0) --column;
      break;
    default: {
      Cell cell = video_.GetCell(row, column);
      cell.character = byte;
      video_.PutCell(row, column, cell);
      if (++column == video_.Width()) {
        column = 0;
        LineFeed(row);
      }
      break;
    }
  }
  video_.SetCursorPosition(row, column);
}

void DirectConsoleOutput::Write(std::string_view bytes) {
  for (const char c : bytes) Write(static_cast<std::uint8_t>(c));
}

}  // namespace kalendrix
