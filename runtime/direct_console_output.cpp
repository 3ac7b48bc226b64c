#include "runtime/direct_console_output.hpp"

namespace kalendrix {
namespace {

void LineFeed(Platform& platform, int& row) {
  if (row + 1 < platform.Height()) {
    ++row;
    return;
  }
  // At the last row the whole screen moves up; the new row keeps the
  // colours of the row it replaces, as the driver blanks it with them.
  const int last = platform.Height() - 1;
  const std::uint8_t attribute = platform.GetCell(last, 0).attribute;
  platform.ScrollUp(0, 0, last, platform.Width() - 1, 1, attribute);
}

}  // namespace

void DirectConsoleOutput(Platform& platform, std::uint8_t byte) {
  if (!platform.StdoutIsConsole()) {
    const char c = static_cast<char>(byte);
    platform.WriteStdout(std::string_view(&c, 1));
    return;
  }
  int row = platform.CursorRow();
  int column = platform.CursorColumn();
  switch (byte) {
    case '\a':
      platform.Bell();
      return;
    case '\r':
      column = 0;
      break;
    case '\n':
      LineFeed(platform, row);
      break;
    case '\b':
      if (column > 0) --column;
      break;
    default: {
      Cell cell = platform.GetCell(row, column);
      cell.character = byte;
      platform.PutCell(row, column, cell);
      if (++column == platform.Width()) {
        column = 0;
        LineFeed(platform, row);
      }
      break;
    }
  }
  platform.SetCursorPosition(row, column);
}

void DirectConsoleOutput(Platform& platform, std::string_view bytes) {
  for (const char c : bytes) {
    DirectConsoleOutput(platform, static_cast<std::uint8_t>(c));
  }
}

}  // namespace kalendrix
