// The line that says, before the run begins, that the terminal or console
// is too small for the dialogue: the size needed and the size found, and
// the key that leaves. Every back-end that waits for room shows this text.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.hpp"

namespace kalendrix {

// The waiting line for a terminal of `columns` x `rows`: the longest of a
// few wordings that leaves the last column free (no terminal then waits to
// wrap), the shortest one cut where none does. `leave_key` is the key that
// leaves ("q", or "Ctrl-C" where keys cannot be read); empty where none
// does, during a run.
std::string RoomLine(ScreenRoom needed, int columns, int rows,
                     std::string_view leave_key);

// The waiting line for a terminal of `columns` x `rows`, as the rows that
// show it: the longest wording that fits on one row as RoomLine has it;
// where none does, the longest one that fits wrapped at its spaces, no word
// broken, over the rows there are, and at the least the shortest, wrapped
// and cut to the rows. `leave_key` as for RoomLine.
std::vector<std::string> RoomLines(ScreenRoom needed, int columns, int rows,
                                   std::string_view leave_key);

}  // namespace kalendrix
