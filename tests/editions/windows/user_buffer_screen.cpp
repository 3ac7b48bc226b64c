// The console screen's way for consoles that refuse a second screen buffer,
// in a real console: it draws a screen of text in the user's own buffer,
// waits until told to go on, and gives the buffer back. The console test
// runs it under the probe, which checks that the buffer's history, size,
// window, colours, cursor and modes come back whole.
//   user_buffer_screen
#include <windows.h>

#include <string_view>

#include "platform/kit/display_memory.hpp"
#include "platform/windows/console_screen.hpp"

int main() {
  kalendrix::DisplayMemory memory;
  memory.Keep(80, 25);
  constexpr std::string_view kShown = "DRAWN IN THE USER'S BUFFER";
  for (int row = 0; row < 25; ++row) {
    for (std::size_t column = 0; column < kShown.size(); ++column) {
      memory.PutCell(
          row, static_cast<int>(column),
          kalendrix::Cell{static_cast<std::uint8_t>(kShown[column]), 0x1F});
    }
  }
  memory.SetCursorPosition(3, 3);
  kalendrix::ConsoleScreen screen;
  if (!screen.Open(GetStdHandle(STD_OUTPUT_HANDLE), 80, 25, false)) return 3;
  screen.Draw(memory, false);
  // Any key ends the wait.
  HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
  DWORD mode = 0;
  GetConsoleMode(input, &mode);
  SetConsoleMode(input, 0);
  FlushConsoleInputBuffer(input);
  for (;;) {
    INPUT_RECORD record{};
    DWORD read = 0;
    if (!ReadConsoleInputW(input, &record, 1, &read)) break;
    if (record.EventType == KEY_EVENT && record.Event.KeyEvent.bKeyDown) break;
  }
  SetConsoleMode(input, mode);
  screen.Draw(memory, true);
  screen.Restore(false);
  return 0;
}
