#include "platform/windows/console_screen.hpp"

#include <algorithm>
#include <iterator>
#include <string>

#include "platform/kit/cga_palette.hpp"
#include "platform/kit/cp437.hpp"
#include "platform/windows/console_cells.hpp"

namespace kalendrix {
namespace {

SHORT Short(int value) { return static_cast<SHORT>(value); }

bool SameCursor(const CONSOLE_CURSOR_INFO& a, const CONSOLE_CURSOR_INFO& b) {
  return a.dwSize == b.dwSize && (a.bVisible != 0) == (b.bVisible != 0);
}

}  // namespace

ConsoleScreen::~ConsoleScreen() { Restore(false); }

bool ConsoleScreen::Open(HANDLE output, int width, int height,
                         bool own_buffer) {
  if (output == nullptr || output == INVALID_HANDLE_VALUE) return false;
  if (!GetConsoleScreenBufferInfo(output, &saved_)) return false;
  if (!GetConsoleCursorInfo(output, &saved_cursor_)) {
    saved_cursor_ = CONSOLE_CURSOR_INFO{25, TRUE};
  }
  if (!GetConsoleMode(output, &saved_mode_)) saved_mode_ = 0;
  size_ = COORD{Short(width), Short(height)};
  rows_.resize(static_cast<std::size_t>(width) *
               static_cast<std::size_t>(height));
  if (own_buffer) {
    // CONOUT$ names the buffer active now, the user's, and stays bound to
    // it when another becomes active.
    user_ = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE,
                        FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                        OPEN_EXISTING, 0, nullptr);
    if (user_ == INVALID_HANDLE_VALUE) user_ = nullptr;
    if (user_ != nullptr) {
      saved_colours_.cbSize = sizeof saved_colours_;
      colours_saved_ =
          GetConsoleScreenBufferInfoEx(user_, &saved_colours_) != 0;
      own_ = CreateConsoleScreenBuffer(
          GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
          nullptr, CONSOLE_TEXTMODE_BUFFER, nullptr);
      if (own_ == INVALID_HANDLE_VALUE) own_ = nullptr;
    }
    if (own_ != nullptr && !SetConsoleActiveScreenBuffer(own_)) {
      CloseHandle(own_);
      own_ = nullptr;
    }
    if (own_ == nullptr && user_ != nullptr) {
      CloseHandle(user_);
      user_ = nullptr;
    }
  }
  // The bell byte must sound, not show; no virtual-terminal sequences are
  // sent, so their processing is left as found.
  if (own_ != nullptr) {
    output_ = own_;
    SetConsoleMode(output_,
                   ENABLE_PROCESSED_OUTPUT | ENABLE_WRAP_AT_EOL_OUTPUT);
    SetConsoleTextAttribute(output_, saved_.wAttributes);
  } else {
    output_ = output;
    // Without the cells the history outside the program's screen is lost,
    // but the program still runs.
    SaveUserCells();
    SetConsoleMode(output_, saved_mode_ | ENABLE_PROCESSED_OUTPUT);
  }
  Resize(size_, size_, 0, true);
  return true;
}

COORD ConsoleScreen::WindowSize() const {
  CONSOLE_SCREEN_BUFFER_INFO now{};
  if (!active() || !GetConsoleScreenBufferInfo(output_, &now)) return COORD{};
  return COORD{Short(now.srWindow.Right - now.srWindow.Left + 1),
               Short(now.srWindow.Bottom - now.srWindow.Top + 1)};
}

void ConsoleScreen::ShowLine(std::string_view line) {
  if (!active()) return;
  CONSOLE_SCREEN_BUFFER_INFO now{};
  if (!GetConsoleScreenBufferInfo(output_, &now)) return;
  const auto cells = static_cast<DWORD>(now.dwSize.X * now.dwSize.Y);
  DWORD done = 0;
  FillConsoleOutputCharacterW(output_, L' ', cells, COORD{0, 0}, &done);
  FillConsoleOutputAttribute(output_, saved_.wAttributes, cells, COORD{0, 0},
                             &done);
  const std::wstring text(line.begin(), line.end());
  const COORD at{now.srWindow.Left, now.srWindow.Top};
  WriteConsoleOutputCharacterW(output_, text.data(),
                               static_cast<DWORD>(text.size()), at, &done);
  SetConsoleCursorPosition(
      output_, COORD{Short(at.X + static_cast<int>(text.size())), at.Y});
  draw_all_ = true;
  cursor_known_ = false;
}

void ConsoleScreen::LoadPalette() {
  if (own_ == nullptr) return;
  CONSOLE_SCREEN_BUFFER_INFOEX info{};
  info.cbSize = sizeof info;
  if (!GetConsoleScreenBufferInfoEx(own_, &info)) return;
  const SMALL_RECT window = info.srWindow;
  // Set first: a signal may end the process during the call.
  palette_loaded_ = true;
  for (std::size_t i = 0; i < kCgaPalette.size(); ++i) {
    const std::uint32_t rgb = kCgaPalette[i];
    info.ColorTable[i] = RGB((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
  }
  SetConsoleScreenBufferInfoEx(own_, &info);
  // Consoles differ on whether this call takes the window's right and
  // bottom edges as inside it: the window is set again as it was.
  SetConsoleWindowInfo(own_, TRUE, &window);
}

void ConsoleScreen::Refit() {
  if (!active()) return;
  CONSOLE_SCREEN_BUFFER_INFO now{};
  if (GetConsoleScreenBufferInfo(output_, &now) &&
      (now.dwSize.X != size_.X || now.dwSize.Y != size_.Y)) {
    const COORD window{Short(now.srWindow.Right - now.srWindow.Left + 1),
                       Short(now.srWindow.Bottom - now.srWindow.Top + 1)};
    Resize(size_, window, 0, true);
  }
  draw_all_ = true;
  cursor_known_ = false;
}

bool ConsoleScreen::SaveUserCells() {
  const int width = saved_.dwSize.X;
  const int height = saved_.dwSize.Y;
  saved_cells_.resize(static_cast<std::size_t>(width) *
                      static_cast<std::size_t>(height));
  // Older consoles read at most 64 KB of cells in one call.
  const int rows_per_read = std::max(1, 8000 / std::max(width, 1));
  for (int row = 0; row < height; row += rows_per_read) {
    const int rows = std::min(rows_per_read, height - row);
    SMALL_RECT region{0, Short(row), Short(width - 1), Short(row + rows - 1)};
    if (!ReadConsoleOutputW(
            output_,
            saved_cells_.data() + static_cast<std::size_t>(row) * width,
            COORD{Short(width), Short(rows)}, COORD{0, 0}, &region)) {
      saved_cells_.clear();
      return false;
    }
  }
  return true;
}

void ConsoleScreen::WriteUserCells() {
  const int width = saved_.dwSize.X;
  const int height = saved_.dwSize.Y;
  if (saved_cells_.size() != static_cast<std::size_t>(width) * height) return;
  const int rows_per_write = std::max(1, 8000 / std::max(width, 1));
  for (int row = 0; row < height; row += rows_per_write) {
    const int rows = std::min(rows_per_write, height - row);
    SMALL_RECT region{0, Short(row), Short(width - 1), Short(row + rows - 1)};
    WriteConsoleOutputW(
        output_, saved_cells_.data() + static_cast<std::size_t>(row) * width,
        COORD{Short(width), Short(rows)}, COORD{0, 0}, &region);
  }
  saved_cells_.clear();
}

std::wstring ConsoleScreen::ScreenText() const {
  std::vector<CHAR_INFO> cells(rows_.size());
  SMALL_RECT region{0, 0, Short(size_.X - 1), Short(size_.Y - 1)};
  if (cells.empty() ||
      !ReadConsoleOutputW(output_, cells.data(), size_, COORD{0, 0}, &region)) {
    return {};
  }
  std::wstring text;
  std::size_t shown = 0;
  for (int row = 0; row < size_.Y; ++row) {
    std::wstring line;
    for (int column = 0; column < size_.X; ++column) {
      line.push_back(cells[static_cast<std::size_t>(row * size_.X + column)]
                         .Char.UnicodeChar);
    }
    line.erase(line.find_last_not_of(L' ') + 1);
    text += line + L"\r\n";
    if (!line.empty()) shown = text.size();
  }
  text.resize(shown);
  return text;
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

void ConsoleScreen::WriteUserColours() {
  CONSOLE_SCREEN_BUFFER_INFOEX now{};
  now.cbSize = sizeof now;
  if (!colours_saved_ || !GetConsoleScreenBufferInfoEx(user_, &now)) return;
  std::copy(std::begin(saved_colours_.ColorTable),
            std::end(saved_colours_.ColorTable), std::begin(now.ColorTable));
  const SMALL_RECT window = now.srWindow;
  SetConsoleScreenBufferInfoEx(user_, &now);
  // As in LoadPalette: the window as it was.
  SetConsoleWindowInfo(user_, TRUE, &window);
}

void ConsoleScreen::WriteWide(const std::wstring& text) {
  if (text.empty()) return;
  DWORD written = 0;
  WriteConsoleW(output_, text.data(), static_cast<DWORD>(text.size()), &written,
                nullptr);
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
  WriteWide(text);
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

void ConsoleScreen::Restore(bool keep_screen) {
  if (!active()) return;
  if (own_ != nullptr) {
    const std::wstring text = keep_screen ? ScreenText() : std::wstring();
    // Before the user's buffer shows again, so that it never shows in the
    // PC's colours.
    if (palette_loaded_) WriteUserColours();
    SetConsoleActiveScreenBuffer(user_);
    output_ = user_;
    if (!text.empty()) {
      // The line ends must act in the user's buffer, whatever its mode.
      DWORD mode = 0;
      const bool moded = GetConsoleMode(user_, &mode) != 0;
      if (moded) SetConsoleMode(user_, mode | ENABLE_PROCESSED_OUTPUT);
      // The lines the screen takes are cleared first, so that nothing of
      // what lay there shows beside it.
      CONSOLE_SCREEN_BUFFER_INFO user{};
      if (GetConsoleScreenBufferInfo(user_, &user)) {
        const auto lines =
            static_cast<DWORD>(std::count(text.begin(), text.end(), L'\n') + 1);
        const DWORD cells = lines * static_cast<DWORD>(user.dwSize.X);
        DWORD done = 0;
        FillConsoleOutputCharacterW(user_, L' ', cells, user.dwCursorPosition,
                                    &done);
        FillConsoleOutputAttribute(user_, user.wAttributes, cells,
                                   user.dwCursorPosition, &done);
      }
      WriteWide(text);
      if (moded) SetConsoleMode(user_, mode);
    }
    CloseHandle(own_);
    CloseHandle(user_);
    own_ = nullptr;
    user_ = nullptr;
    output_ = nullptr;
    return;
  }
  // The user's own cells come back, and the last screen, when asked for,
  // after them.
  const std::wstring text = keep_screen ? ScreenText() : std::wstring();
  SetConsoleTextAttribute(output_, saved_.wAttributes);
  const COORD window{Short(saved_.srWindow.Right - saved_.srWindow.Left + 1),
                     Short(saved_.srWindow.Bottom - saved_.srWindow.Top + 1)};
  const bool cells_saved = !saved_cells_.empty();
  CONSOLE_SCREEN_BUFFER_INFO now{};
  GetConsoleScreenBufferInfo(output_, &now);
  COORD cursor = now.dwCursorPosition;
  SHORT top = Short(std::max(0, cursor.Y - window.Y + 1));
  if (cells_saved) {
    cursor = saved_.dwCursorPosition;
    top = saved_.srWindow.Top;
  }
  // Without the saved cells, what lay under the old window's place went
  // with the smaller buffer; the window shows the last dialogue and the
  // cursor under it instead.
  Resize(saved_.dwSize, window, top, false);
  WriteUserCells();
  SetConsoleCursorPosition(
      output_, COORD{std::min(cursor.X, Short(saved_.dwSize.X - 1)),
                     std::min(cursor.Y, Short(saved_.dwSize.Y - 1))});
  if (cells_saved) WriteWide(text);
  SetConsoleCursorInfo(output_, &saved_cursor_);
  SetConsoleMode(output_, saved_mode_);
  output_ = nullptr;
}

}  // namespace kalendrix
