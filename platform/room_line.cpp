/*
 * Composes all the wordings in full, longest first, and takes the first that fits the width, so a
 * new wording must be placed by its length.
 */
#include "platform/room_line.hpp"

#include <algorithm>
#include <iterator>
#include <string>

namespace kalendrix {
namespace {

void AppendSize(int columns, int rows, std::string& out) {
  out.append(std::to_string(columns));
  out.push_back('x');
  out.append(std::to_string(rows));
}

}  // namespace

std::string RoomLine(TerminalRoom needed, int columns, int rows,
                     bool keyboard) {
  std::string need;
  AppendSize(needed.columns, needed.rows, need);
  std::string found;
  AppendSize(columns, rows, found);
  const std::string key = keyboard ? "q" : "Ctrl-C";
  // The longest wording that fits; the sizes come first in each.
  const std::string wordings[] = {
      "Kalendrix needs a terminal of at least " + need + "; this one is " +
          found + ". Enlarge it, or press " + key + " to leave.",
      "Kalendrix needs at least " + need + "; this terminal is " + found +
          ". Enlarge it or press " + key + ".",
      "Kalendrix needs " + need + ", this is " + found + ". Enlarge, or " +
          key + ".",
      "Needs " + need + ", is " + found + "; " + key + " leaves"};
  // At least 1: with 0 columns, -1 would turn into a huge size and the longest wording would seem
  // to fit.
  const auto width = static_cast<std::size_t>(std::max(columns - 1, 1));
  for (const std::string& line : wordings) {
    if (line.size() <= width) return line;
  }
  // With 80x25 needed and 20x10 found, width is 19 and the 31 characters are cut to "Needs 80x25,
  // is 20x".
  return wordings[std::size(wordings) - 1].substr(0, width);
}

}  // namespace kalendrix
