// The line that says, before the run begins, that the terminal or console
// is too small for the dialogue: the size needed and the size found, and
// the key that leaves. Every back-end that waits for room shows this text.
#pragma once

#include <string>

namespace kalendrix {

// The least terminal size a run needs; 0 x 0 needs none.
struct TerminalRoom {
  int columns = 0;
  int rows = 0;
};

// The waiting line for a terminal of `columns` x `rows`: the longest of a
// few wordings that leaves the last column free (no terminal then waits to
// wrap), the shortest one cut where none does. `keyboard` says
// whether the keys can be read, so whether q leaves or only Ctrl-C does.
std::string RoomLine(TerminalRoom needed, int columns, int rows, bool keyboard);

}  // namespace kalendrix
