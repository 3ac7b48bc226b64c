#include "platform/windows/console_screen.hpp"

#include <algorithm>
#include <string>

#include "platform/cp437.hpp"
#include "platform/windows/console_cells.hpp"

namespace kalendrix {
namespace {

SHORT Short(int value) { return static_cast<SHORT>(value); }

bool SameCursor(const CONSOLE_CURSOR_INFO& a, const CONSOLE_CURSOR_INFO& b) {
  return a.dwSize == b.dwSize && (a.bVisible != 0) == (b.bVisible != 0);
}

}  // namespace

bool ConsoleScreen::Open(HANDLE output, int width, int height) {
  if (output == nullptr || output == INVALID_HANDLE_VALUE) return false;
  if (!GetConsoleScreenBufferInfo(output, &saved_)) return false;
  if (!GetConsoleCursorInfo(output, &saved_cursor_)) {
    saved_cursor_ = CONSOLE_CURSOR_INFO{25, TRUE};
  }
  if (!GetConsoleMode(output, &saved_mode_)) saved_mode_ = 0;
  output_ = output;
  // The bell byte must sound, not show; no virtual-terminal sequences are
  // sent, so their processing is left as found.
  SetConsoleMode(output_, saved_mode_ | ENABLE_PROCESSED_OUTPUT);
  const COORD size{Short(width), Short(height)};
  Resize(size, size, 0, true);
  rows_.resize(static_cast<std::size_t>(width) *
               static_cast<std::size_t>(height));
  return true;
}

void ConsoleScreen::Resize(COORD size, COORD window, SHORT top,
                           bool fit_screen) {
  CONSOLE_SCREEN_BUFFER_INFO now{};
  if (!GetConsoleScreenBufferInfo(output_, &now)) return;
  const SHORT now_width = Short(now.srWindow.Right - now.srWindow.Left + 1);
  const SHORT now_height = Short(now.srWindow.Bottom - now.srWindow.Top + 1);
  // The window must always lie inside the buffer: shrink it to what both
  // sizes hold, then size the buffer, then open the window to its size.
  const SMALL_RECT shrunk{0, 0, Short(std::min(now_width, size.X) - 1),
                          Short(std::min(now_height, size.Y) - 1)};
  SetConsoleWindowInfo(output_, TRUE, &shrunk);
  SetConsoleScreenBufferSize(output_, size);
  SHORT width = std::min(window.X, size.X);
  SHORT height = std::min(window.Y, size.Y);
  if (fit_screen) {
    // A screen too small for the window gets the largest it can show.
    const COORD largest = GetLargestConsoleWindowSize(output_);
    if (largest.X > 0) width = std::min(width, largest.X);
    if (largest.Y > 0) height = std::min(height, largest.Y);
  }
  top = std::clamp<SHORT>(top, 0, Short(size.Y - height));
  const SMALL_RECT opened{0, top, Short(width - 1), Short(top + height - 1)};
  SetConsoleWindowInfo(output_, TRUE, &opened);
}

void ConsoleScreen::WriteText(std::string_view bytes) {
  if (!active() || bytes.empty()) return;
  std::wstring text;
  text.reserve(bytes.size());
  for (const char c : bytes) {
    const auto byte = static_cast<std::uint8_t>(c);
    // Line ends act; every other byte shows as its glyph, so that nothing
    // from the program's output acts on the console.
    if (byte == '\r' || byte == '\n') {
      text.push_back(static_cast<wchar_t>(byte));
    } else {
      text.push_back(
          static_cast<wchar_t>(byte == 0 ? U' ' : Cp437ToUnicode(byte)));
    }
  }
  DWORD written = 0;
  WriteConsoleW(output_, text.data(), static_cast<DWORD>(text.size()), &written,
                nullptr);
  draw_all_ = true;
  cursor_known_ = false;
}

void ConsoleScreen::Draw(DisplayMemory& memory, bool final) {
  if (!active()) return;
  const int width = memory.width();
  const int height = memory.height();
  if (memory.kept() && (draw_all_ || memory.any_written())) {
    const std::span<const Cell> cells = memory.cells();
    // Runs of rows written one after another go out in one call.
    for (int row = 0; row < height;) {
      if (!draw_all_ && !memory.RowWritten(row)) {
        ++row;
        continue;
      }
      int end = row + 1;
      while (end < height && (draw_all_ || memory.RowWritten(end))) ++end;
      const auto first = static_cast<std::size_t>(row * width);
      const auto count = static_cast<std::size_t>((end - row) * width);
      ConsoleCells(cells.subspan(first, count),
                   std::span(rows_).subspan(first, count));
      SMALL_RECT region{0, Short(row), Short(width - 1), Short(end - 1)};
      WriteConsoleOutputW(output_, rows_.data() + first,
                          COORD{Short(width), Short(end - row)}, COORD{0, 0},
                          &region);
      row = end;
    }
    memory.ClearWritten();
    draw_all_ = false;
  }
  if (bell_) {
    DWORD written = 0;
    WriteConsoleW(output_, L"\a", 1, &written, nullptr);
    bell_ = false;
  }
  if (memory.cursor_placed()) {
    const COORD at{Short(memory.cursor_column()), Short(memory.cursor_row())};
    if (!cursor_known_ || at.X != cursor_at_.X || at.Y != cursor_at_.Y) {
      SetConsoleCursorPosition(output_, at);
      cursor_at_ = at;
    }
    // Some consoles draw the cursor in the buffer's current colours: those
    // of the cell under it make it show on the dialogue's screen (bright
    // white on blue), as the PC's did.
    const WORD attribute = memory.GetCell(at.Y, at.X).attribute;
    if (memory.kept() && (!attribute_known_ || attribute != attribute_)) {
      SetConsoleTextAttribute(output_, attribute);
      attribute_ = attribute;
      attribute_known_ = true;
    }
  }
  if (final || memory.cursor_shape_set()) {
    const CONSOLE_CURSOR_INFO shape =
        final ? saved_cursor_ : ConsoleCursor(memory.cursor_shape());
    if (!cursor_known_ || !SameCursor(shape, cursor_shown_)) {
      SetConsoleCursorInfo(output_, &shape);
      cursor_shown_ = shape;
    }
  }
  cursor_known_ = true;
}

void ConsoleScreen::Restore() {
  if (!active()) return;
  CONSOLE_SCREEN_BUFFER_INFO now{};
  GetConsoleScreenBufferInfo(output_, &now);
  const COORD cursor = now.dwCursorPosition;
  SetConsoleTextAttribute(output_, saved_.wAttributes);
  const COORD window{Short(saved_.srWindow.Right - saved_.srWindow.Left + 1),
                     Short(saved_.srWindow.Bottom - saved_.srWindow.Top + 1)};
  // What lay under the old window's place went with the smaller buffer;
  // the window shows the last dialogue and the cursor under it instead.
  Resize(saved_.dwSize, window, Short(std::max(0, cursor.Y - window.Y + 1)),
         false);
  SetConsoleCursorPosition(
      output_, COORD{std::min(cursor.X, Short(saved_.dwSize.X - 1)),
                     std::min(cursor.Y, Short(saved_.dwSize.Y - 1))});
  SetConsoleCursorInfo(output_, &saved_cursor_);
  SetConsoleMode(output_, saved_mode_);
  output_ = nullptr;
}

}  // namespace kalendrix
