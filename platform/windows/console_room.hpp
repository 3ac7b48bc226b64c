// Waiting, before the run begins, for a console large enough for the
// dialogue: the same line as in a terminal, in the console's own colours,
// drawn again whenever the console's size changes (window-size records and
// a look a few times a second), until the window has room or the user
// leaves with Esc, Ctrl-C, Ctrl-Break or q.
#pragma once

#include <windows.h>

#include "platform/kit/room_line.hpp"
#include "platform/windows/console_screen.hpp"

namespace kalendrix {

// Returns true at once when the window of `screen` has room; else waits,
// reading records from the console input `input` (in a mode that reports
// window sizes and takes Ctrl-C as a key), until then or until the event
// `leave` is set (by the break keys that come as the console's signals;
// null for none). False when the user left or the console went away.
bool WaitForConsoleRoom(ConsoleScreen& screen, HANDLE input, HANDLE leave,
                        ScreenRoom needed);

}  // namespace kalendrix
