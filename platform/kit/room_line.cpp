#include "platform/kit/room_line.hpp"

#include <algorithm>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

namespace kalendrix {
namespace {

void AppendSize(int columns, int rows, std::string& out) {
  out.append(std::to_string(columns));
  out.push_back('x');
  out.append(std::to_string(rows));
}

// The wordings for the sizes, longest first; the sizes come first in each.
std::vector<std::string> Wordings(ScreenRoom needed, int columns, int rows,
                                  std::string_view leave_key) {
  std::string need;
  AppendSize(needed.columns, needed.rows, need);
  std::string found;
  AppendSize(columns, rows, found);
  const std::string key(leave_key);
  if (key.empty()) {
    return {"Kalendrix needs a terminal of at least " + need +
                "; this one is " + found + ". Enlarge it to go on.",
            "Kalendrix needs at least " + need + "; this terminal is " + found +
                ". Enlarge it.",
            "Kalendrix needs " + need + ", this is " + found + ". Enlarge.",
            "Needs " + need + ", is " + found};
  }
  return {"Kalendrix needs a terminal of at least " + need + "; this one is " +
              found + ". Enlarge it, or press " + key + " to leave.",
          "Kalendrix needs at least " + need + "; this terminal is " + found +
              ". Enlarge it or press " + key + ".",
          "Kalendrix needs " + need + ", this is " + found + ". Enlarge, or " +
              key + ".",
          "Needs " + need + ", is " + found + "; " + key + " leaves"};
}

// The columns a line may fill: all but the last, so that no terminal then
// waits to wrap.
std::size_t LineWidth(int columns) {
  return static_cast<std::size_t>(std::max(columns - 1, 1));
}

// `text` in lines of at most `width` characters, broken at its spaces, and
// a word longer than that within it.
std::vector<std::string> Wrapped(std::string_view text, std::size_t width) {
  std::vector<std::string> lines;
  std::string line;
  while (!text.empty()) {
    const std::size_t space = text.find(' ');
    std::string_view word = text.substr(0, space);
    text = space == std::string_view::npos ? std::string_view()
                                           : text.substr(space + 1);
    while (!word.empty()) {
      const std::size_t gap = line.empty() ? 0 : 1;
      if (line.size() + gap + word.size() <= width) {
        if (gap != 0) line.push_back(' ');
        line.append(word);
        break;
      }
      if (!line.empty()) {
        lines.push_back(line);
        line.clear();
        continue;
      }
      line.append(word.substr(0, width));
      word.remove_prefix(std::min(width, word.size()));
      if (!word.empty()) {
        lines.push_back(line);
        line.clear();
      }
    }
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}

// Whether every word of `text` fits in `width` columns, so that wrapping
// breaks none of them.
bool WordsFit(std::string_view text, std::size_t width) {
  while (!text.empty()) {
    const std::size_t space = text.find(' ');
    if (std::min(space, text.size()) > width) return false;
    if (space == std::string_view::npos) break;
    text.remove_prefix(space + 1);
  }
  return true;
}

}  // namespace

std::string RoomLine(ScreenRoom needed, int columns, int rows,
                     std::string_view leave_key) {
  const std::vector<std::string> wordings =
      Wordings(needed, columns, rows, leave_key);
  const std::size_t width = LineWidth(columns);
  for (const std::string& line : wordings) {
    if (line.size() <= width) return line;
  }
  return wordings.back().substr(0, width);
}

std::vector<std::string> RoomLines(ScreenRoom needed, int columns, int rows,
                                   std::string_view leave_key) {
  const std::vector<std::string> wordings =
      Wordings(needed, columns, rows, leave_key);
  const std::size_t width = LineWidth(columns);
  const auto height = static_cast<std::size_t>(std::max(rows, 1));
  for (const std::string& line : wordings) {
    if (line.size() <= width) return {line};
  }
  // A longer wording wins only with its words whole: "Kalendri" and "x"
  // on two rows read worse than a shorter wording.
  for (const std::string& wording : wordings) {
    if (!WordsFit(wording, width)) continue;
    std::vector<std::string> lines = Wrapped(wording, width);
    if (lines.size() <= height) return lines;
  }
  std::vector<std::string> lines = Wrapped(wordings.back(), width);
  lines.resize(height);
  return lines;
}

}  // namespace kalendrix
