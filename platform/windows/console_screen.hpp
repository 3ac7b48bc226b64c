// Display memory mirrored onto a console screen buffer of the program's own:
// a buffer made active for the run, 80 x 25 with the colour display's 16
// colours in its colour table, so that the user's buffer, its history,
// size, window, colours and modes are never touched and come back as they
// were when the user's buffer is made active again at the end. A console
// may keep one colour table for all its buffers: the user's table is read
// at the start and written back at the end. The rows
// written since the last update go out with WriteConsoleOutputW, with the
// cursor's place, size and visibility and the bell.
//
// Where the console cannot give the program a buffer of its own, it draws
// in the user's buffer instead: the whole buffer is read first, and its
// cells, size, window, attributes, cursor and mode are written back at the
// end.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>
#include <vector>

#include "platform/kit/display_memory.hpp"

namespace kalendrix {

class ConsoleScreen {
 public:
  ConsoleScreen() = default;
  ~ConsoleScreen();
  ConsoleScreen(const ConsoleScreen&) = delete;
  ConsoleScreen& operator=(const ConsoleScreen&) = delete;

  // Takes over the console whose active screen buffer is `output`: a
  // buffer of the program's own becomes active (unless `own_buffer` is
  // false, which draws in `output` itself) and is sized width x height as
  // far as the console and its screen allow. False, and nothing changed,
  // when `output` is no console screen buffer.
  bool Open(HANDLE output, int width, int height, bool own_buffer = true);
  bool active() const { return output_ != nullptr; }
  // Whether the program draws in a buffer of its own.
  bool own_buffer() const { return own_ != nullptr; }

  // The window's size now, in cells.
  COORD WindowSize() const;
  // Writes `line` from the top left of a cleared window in the user's
  // colours (the wait for a larger console).
  void ShowLine(std::string_view line);
  // Loads the colour display's colours into the program's own buffer
  // (and, in a console with one table for all buffers, into the user's,
  // until Restore writes the user's table back).
  void LoadPalette();
  // The console's size changed: the buffer is made width x height again
  // (the window stays as the user made it, if it is smaller) and the next
  // update draws everything.
  void Refit();

  // Sounded after the next update's cells.
  void Bell() { bell_ = true; }
  // Text that goes out at the console's own cursor (standard output on the
  // console), the bytes shown as their code page 437 glyphs; display
  // memory is then drawn whole over it at the next update.
  void WriteText(std::string_view bytes);
  // Sends what changed in `memory` and marks it shown; `final` leaves the
  // cursor in the shape it was found in, at the program's place.
  void Draw(DisplayMemory& memory, bool final);
  // Gives the console back. With a buffer of its own, the user's buffer is
  // made active again; with `keep_screen` the program's last screen is then
  // written into it as lines of text at its cursor, as a program's output
  // (for a run that nobody typed into, whose screen would else be gone).
  // Otherwise the user's buffer gets its cells, size, window, attributes,
  // cursor and mode back. Either way the user's colour table is written
  // back if the PC's was loaded. Only the first call acts.
  void Restore(bool keep_screen);

 private:
  // Buffer `size` with a window of `window` cells at `top`, as far as the
  // console allows: the window shrinks first, so that the buffer can. With
  // `fit_screen` the window is no larger than the screen can show.
  void Resize(COORD size, COORD window, SHORT top, bool fit_screen);
  // Reads every cell of the user's buffer, for the buffer that is drawn
  // in; false when the console does not give them.
  bool SaveUserCells();
  void WriteUserCells();
  // The text of the program's buffer, as lines without trailing blanks,
  // up to its last line that is not blank.
  std::wstring ScreenText() const;
  void WriteWide(const std::wstring& text);
  // Writes the colour table read at Open back through the user's buffer,
  // leaving everything else of it as it is now.
  void WriteUserColours();

  // The buffer drawn in: the program's own, or the user's.
  HANDLE output_ = nullptr;
  // The user's buffer, bound to it (a handle of standard output may follow
  // whichever buffer is active), and the program's own buffer.
  HANDLE user_ = nullptr;
  HANDLE own_ = nullptr;
  COORD size_{};
  CONSOLE_SCREEN_BUFFER_INFO saved_{};
  CONSOLE_CURSOR_INFO saved_cursor_{};
  DWORD saved_mode_ = 0;
  std::vector<CHAR_INFO> saved_cells_;
  // The user's colour table as found, and whether the PC's was loaded.
  CONSOLE_SCREEN_BUFFER_INFOEX saved_colours_{};
  bool colours_saved_ = false;
  bool palette_loaded_ = false;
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
