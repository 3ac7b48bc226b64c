#include "platform/terminal/room_wait.hpp"

#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/terminal/decimal_digits.hpp"
#include "platform/terminal/fd_io.hpp"
#include "platform/terminal/key_decoder.hpp"
#include "platform/terminal/tty_modes.hpp"

namespace kalendrix {
namespace {

// How often the size is looked at when no signal says it changed.
constexpr int kSizeLookMs = 200;
// How long the start of a key sequence is held for its end: a lone Esc is
// the Esc key only when nothing follows it soon.
constexpr int kHeldKeyMs = 30;

bool HasRoom(TerminalRoom needed, int columns, int rows) {
  return columns >= needed.columns && rows >= needed.rows;
}

void AppendSize(int columns, int rows, std::string& out) {
  out.append(DecimalDigits(columns).view());
  out.push_back('x');
  out.append(DecimalDigits(rows).view());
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

bool LeavingKey(const Keystroke& key) {
  return key.character == 'q' || key.character == 'Q' ||
         key.character == 0x1B || key.character == 0x03;
}

}  // namespace

std::vector<std::string> RoomLines(TerminalRoom needed, int columns, int rows,
                                   std::string_view leave_key) {
  std::string need;
  AppendSize(needed.columns, needed.rows, need);
  std::string found;
  AppendSize(columns, rows, found);
  const std::string key(leave_key);
  // The wordings, longest first; the sizes come first in each.
  std::vector<std::string> wordings;
  if (key.empty()) {
    wordings = {"Kalendrix needs a terminal of at least " + need +
                    "; this one is " + found + ". Enlarge it to go on.",
                "Kalendrix needs at least " + need + "; this terminal is " +
                    found + ". Enlarge it.",
                "Kalendrix needs " + need + ", this is " + found + ". Enlarge.",
                "Needs " + need + ", is " + found};
  } else {
    wordings = {"Kalendrix needs a terminal of at least " + need +
                    "; this one is " + found + ". Enlarge it, or press " + key +
                    " to leave.",
                "Kalendrix needs at least " + need + "; this terminal is " +
                    found + ". Enlarge it or press " + key + ".",
                "Kalendrix needs " + need + ", this is " + found +
                    ". Enlarge, or " + key + ".",
                "Needs " + need + ", is " + found + "; " + key + " leaves"};
  }
  const auto width = static_cast<std::size_t>(std::max(columns - 1, 1));
  const auto height = static_cast<std::size_t>(std::max(rows, 1));
  for (const std::string& line : wordings) {
    if (line.size() <= width) return {line};
  }
  for (const std::string& wording : wordings) {
    std::vector<std::string> lines = Wrapped(wording, width);
    if (lines.size() <= height) return lines;
  }
  std::vector<std::string> lines = Wrapped(wordings.back(), width);
  lines.resize(height);
  return lines;
}

std::string RoomFrame(TerminalRoom needed, int columns, int rows,
                      std::string_view leave_key) {
  // From the top of a cleared screen: a terminal that rewrapped the line of
  // before when its width changed leaves nothing of it behind.
  std::string frame = "\x1b[H\x1b[2J";
  const std::vector<std::string> lines =
      RoomLines(needed, columns, rows, leave_key);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    // No line feed after the last row, which would scroll.
    if (i > 0) frame.append("\r\n");
    frame.append(lines[i]);
  }
  return frame;
}

bool LacksRoom(int display_fd, TerminalRoom needed) {
  int columns = 0;
  int rows = 0;
  return TerminalSize(display_fd, columns, rows) &&
         !HasRoom(needed, columns, rows);
}

RoomWaitEnd WaitForRoom(int display_fd, int keyboard_fd,
                        std::uint8_t erase_byte, int wake_fd,
                        TerminalRoom needed) {
  int columns = 0;
  int rows = 0;
  if (!TerminalSize(display_fd, columns, rows) ||
      HasRoom(needed, columns, rows)) {
    return RoomWaitEnd::kRoom;
  }
  KeyDecoder decoder(erase_byte);
  int shown_columns = 0;
  int shown_rows = 0;
  for (;;) {
    if (columns != shown_columns || rows != shown_rows) {
      if (!WriteAll(display_fd, RoomFrame(needed, columns, rows,
                                          keyboard_fd >= 0 ? "q" : "Ctrl-C"))) {
        return RoomWaitEnd::kLeft;
      }
      shown_columns = columns;
      shown_rows = rows;
    }
    const int wait = decoder.Incomplete() ? kHeldKeyMs : kSizeLookMs;
    switch (WaitReadable(keyboard_fd, wake_fd, wait)) {
      case Wake::kInput: {
        char buffer[256];
        const ssize_t n = read(keyboard_fd, buffer, sizeof buffer);
        if (n > 0) {
          decoder.Feed(std::string_view(buffer, static_cast<std::size_t>(n)));
        } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
          // The terminal has gone away.
          return RoomWaitEnd::kLeft;
        }
        break;
      }
      case Wake::kTimeout:
        if (decoder.Incomplete()) decoder.Timeout();
        break;
      case Wake::kEvent:
        // A resize, or a return from a stop after which the shell may have
        // written over the line: it is drawn again.
        shown_columns = 0;
        break;
    }
    while (decoder.HasKey()) {
      if (LeavingKey(decoder.TakeKey())) {
        WriteAll(display_fd, "\r\n");
        return RoomWaitEnd::kLeft;
      }
    }
    if (!TerminalSize(display_fd, columns, rows)) return RoomWaitEnd::kRoom;
    if (HasRoom(needed, columns, rows)) return RoomWaitEnd::kRoom;
  }
}

}  // namespace kalendrix
