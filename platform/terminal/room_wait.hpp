// Waiting, before the run begins, for a terminal large enough for the
// dialogue: one line in the terminal's own colours says the size needed and
// the size found, and is drawn again whenever the size changes, until the
// terminal has room or the user leaves.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kalendrix {

// The least terminal size a run needs; 0 x 0 needs none.
struct TerminalRoom {
  int columns = 0;
  int rows = 0;
};

// The waiting line for a terminal of `columns` x `rows`, as the rows that
// show it: the longest of a few wordings that fits on one row and leaves
// the last column free (no terminal then waits to wrap); where none does,
// the longest one that fits wrapped at its spaces over the rows there are,
// and at the least the shortest, wrapped and cut to the rows. `leave_key`
// is the key that leaves ("q", or "Ctrl-C" where keys cannot be read);
// empty where none does, during a run.
std::vector<std::string> RoomLines(TerminalRoom needed, int columns, int rows,
                                   std::string_view leave_key);

// The bytes that show the waiting line on a terminal of that size: from the
// top of a cleared screen, in the colours set before.
std::string RoomFrame(TerminalRoom needed, int columns, int rows,
                      std::string_view leave_key);

// The terminal `display_fd` is smaller than `needed` (false where its size
// is unknown).
bool LacksRoom(int display_fd, TerminalRoom needed);

enum class RoomWaitEnd {
  kRoom,  // the terminal is large enough (or its size is unknown)
  kLeft   // the user left with Esc, Ctrl-C or q, or the terminal went away
};

// Returns at once when the terminal `display_fd` has room. Else shows the
// waiting line and waits: for a size with room, or for Esc, Ctrl-C or q on
// `keyboard_fd` (a terminal in raw mode whose Backspace sends
// `erase_byte`; -1 without keys). The size is looked at again whenever
// `wake_fd` (signal events, -1 for none) is readable, and a few times a
// second in any case. Leaving ends the line.
RoomWaitEnd WaitForRoom(int display_fd, int keyboard_fd,
                        std::uint8_t erase_byte, int wake_fd,
                        TerminalRoom needed);

}  // namespace kalendrix
