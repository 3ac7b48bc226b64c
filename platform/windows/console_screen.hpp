// Display memory mirrored onto a console screen buffer: the buffer and its
// window made as large as display memory while the program runs, the rows
// written since the last update sent with WriteConsoleOutputW, the cursor's
// place, size and visibility, the bell, and on the end the buffer's size,
// window, attributes, cursor and mode as they were found.
#pragma once

#include <windows.h>

#include <string_view>
#include <vector>

#include "platform/display_memory.hpp"

namespace kalendrix {

class ConsoleScreen {
 public:
  ConsoleScreen() = default;
  ConsoleScreen(const ConsoleScreen&) = delete;
  ConsoleScreen& operator=(const ConsoleScreen&) = delete;

  // Takes over the screen buffer `output`, saving what it changes, and
  // sizes it and its window to width x height. False, and nothing changed,
  // when `output` is no console screen buffer.
  bool Open(HANDLE output, int width, int height);
  bool active() const { return output_ != nullptr; }

  // Sounded after the next update's cells.
  void Bell() { bell_ = true; }
  // Text that goes out at the console's own cursor (standard output on the
  // console), the bytes shown as their code page 437 glyphs; display
  // memory is then drawn whole over it at the next update.
  void WriteText(std::string_view bytes);
  // Sends what changed in `memory` and marks it shown; `final` leaves the
  // cursor in the shape it was found in, at the program's place.
  void Draw(DisplayMemory& memory, bool final);
  // Gives back the buffer size, the window's size, the attributes, the
  // cursor and the output mode. The cells keep what was drawn, so the
  // window is placed where the cursor shows on them. Only the first call
  // acts.
  void Restore();

 private:
  // Buffer `size` with a window of `window` cells at `top`, as far as the
  // console allows: the window shrinks first, so that the buffer can. With
  // `fit_screen` the window is no larger than the screen can show.
  void Resize(COORD size, COORD window, SHORT top, bool fit_screen);

  HANDLE output_ = nullptr;
  CONSOLE_SCREEN_BUFFER_INFO saved_{};
  CONSOLE_CURSOR_INFO saved_cursor_{};
  DWORD saved_mode_ = 0;
  bool draw_all_ = false;
  bool bell_ = false;
  // What the console's cursor shows now, to set only what changes.
  bool cursor_known_ = false;
  COORD cursor_at_{};
  CONSOLE_CURSOR_INFO cursor_shown_{};
  bool attribute_known_ = false;
  WORD attribute_ = 0;
  std::vector<CHAR_INFO> rows_;
};

}  // namespace kalendrix
