#include "platform/windows/console_room.hpp"

#include <array>

#include "platform/windows/key_records.hpp"

namespace kalendrix {
namespace {

// How often the size is looked at when no record says it changed.
constexpr DWORD kSizeLookMs = 200;

bool HasRoom(COORD window, ScreenRoom needed) {
  return window.X >= needed.columns && window.Y >= needed.rows;
}

// q, Esc, Ctrl-C or Ctrl-Break as a key; some consoles (Wine's on a
// terminal) give Esc without its character, and some (Wine's in a window)
// Ctrl-Break as a record instead of the signal.
bool LeavingKey(const KEY_EVENT_RECORD& key) {
  const wchar_t c = key.uChar.UnicodeChar;
  return IsBreakRecord(key) ||
         (key.bKeyDown && (c == L'q' || c == L'Q' || c == 0x1B || c == 0x03 ||
                           key.wVirtualKeyCode == VK_ESCAPE));
}

}  // namespace

bool WaitForConsoleRoom(ConsoleScreen& screen, HANDLE input, HANDLE leave,
                        ScreenRoom needed) {
  COORD window = screen.WindowSize();
  COORD shown{};
  while (!HasRoom(window, needed)) {
    if (window.X != shown.X || window.Y != shown.Y) {
      screen.ShowLine(RoomLine(needed, window.X, window.Y, "q"));
      shown = window;
    }
    const HANDLE handles[2] = {input, leave};
    const DWORD woke = WaitForMultipleObjects(leave != nullptr ? 2 : 1, handles,
                                              FALSE, kSizeLookMs);
    if (woke == WAIT_FAILED || woke == WAIT_OBJECT_0 + 1) return false;
    if (woke == WAIT_OBJECT_0) {
      std::array<INPUT_RECORD, 64> records;
      DWORD read = 0;
      if (!ReadConsoleInputW(input, records.data(),
                             static_cast<DWORD>(records.size()), &read)) {
        return false;
      }
      for (DWORD i = 0; i < read; ++i) {
        if (records[i].EventType == KEY_EVENT &&
            LeavingKey(records[i].Event.KeyEvent)) {
          return false;
        }
        if (records[i].EventType == WINDOW_BUFFER_SIZE_EVENT) screen.Refit();
      }
    }
    window = screen.WindowSize();
  }
  return true;
}

}  // namespace kalendrix
