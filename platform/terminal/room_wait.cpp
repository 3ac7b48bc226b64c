#include "platform/terminal/room_wait.hpp"

#include <unistd.h>

#include <algorithm>
#include <cerrno>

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

bool HasRoom(ScreenRoom needed, int columns, int rows) {
  return columns >= needed.columns && rows >= needed.rows;
}

bool LeavingKey(const Keystroke& key) {
  return key.character == 'q' || key.character == 'Q' ||
         key.character == 0x1B || key.character == 0x03;
}

}  // namespace

std::string RoomFrame(ScreenRoom needed, int columns, int rows,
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

RoomWaitEnd WaitForRoom(int display_fd, int keyboard_fd,
                        std::uint8_t erase_byte, int wake_fd, ScreenRoom needed,
                        const std::function<void(int rows)>& shown) {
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
      const std::string frame =
          RoomFrame(needed, columns, rows, keyboard_fd >= 0 ? "q" : "Ctrl-C");
      if (!WriteAll(display_fd, frame)) return RoomWaitEnd::kLost;
      if (shown) {
        shown(1 +
              static_cast<int>(std::count(frame.begin(), frame.end(), '\n')));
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
          // The terminal has gone away; no error number is a hangup.
          if (n == 0) errno = 0;
          return RoomWaitEnd::kLost;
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
        // An end: a terminal that has stopped reading does not hold it.
        WriteAllWithin(display_fd, "\r\n", kEndWriteLimitMs);
        return RoomWaitEnd::kLeft;
      }
    }
    if (!TerminalSize(display_fd, columns, rows)) return RoomWaitEnd::kRoom;
    if (HasRoom(needed, columns, rows)) return RoomWaitEnd::kRoom;
  }
}

}  // namespace kalendrix
