// Waiting, before the run begins, for a terminal large enough for the
// dialogue: one line in the terminal's own colours says the size needed and
// the size found, and is drawn again whenever the size changes, until the
// terminal has room or the user leaves.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/kit/room_line.hpp"

namespace kalendrix {

// The bytes that show the waiting line (RoomLines) on a terminal of that
// size: from the top of a cleared screen, in the colours set before.
std::string RoomFrame(ScreenRoom needed, int columns, int rows,
                      std::string_view leave_key);

enum class RoomWaitEnd {
  kRoom,  // the terminal is large enough (or its size is unknown)
  kLeft,  // the user left with Esc, Ctrl-C or q
  kLost   // the terminal went away; errno says why (0: it hung up)
};

// Returns at once when the terminal `display_fd` has room. Else shows the
// waiting line and waits: for a size with room, or for Esc, Ctrl-C or q on
// `keyboard_fd` (a terminal in raw mode whose Backspace sends
// `erase_byte`; -1 without keys). The size is looked at again whenever
// `wake_fd` (signal events, -1 for none) is readable, and a few times a
// second in any case. Leaving ends the line. `shown` hears how many rows
// from the top the line takes each time it is drawn.
RoomWaitEnd WaitForRoom(int display_fd, int keyboard_fd,
                        std::uint8_t erase_byte, int wake_fd, ScreenRoom needed,
                        const std::function<void(int rows)>& shown = {});

}  // namespace kalendrix
