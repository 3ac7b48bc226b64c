#include "platform/terminal/display_mirror.hpp"

#include <algorithm>

#include "platform/terminal/fd_io.hpp"
#include "platform/terminal/tty_modes.hpp"

namespace kalendrix {
namespace {

constexpr int kMaxSide = 255;

}  // namespace

DisplayMirror::DisplayMirror(DisplayMemory& memory)
    : memory_(memory), renderer_(memory.width(), memory.height()) {}

void DisplayMirror::Open(int fd, RendererOptions options) {
  fd_ = fd;
  int columns = memory_.width();
  int rows = memory_.height();
  const bool sized = TerminalSize(fd_, columns, rows);
  memory_.Keep(sized ? std::min(columns, kMaxSide) : memory_.width(),
               sized ? std::min(rows, kMaxSide) : memory_.height());
  renderer_ = ScreenRenderer(memory_.width(), memory_.height(), options);
  if (sized) renderer_.SetTerminalSize(columns, rows);
  frame_.reserve(16 * 1024);
}

void DisplayMirror::Bell() {
  if (fd_ >= 0) pending_.push_back('\a');
}

void DisplayMirror::Resized() {
  if (fd_ < 0) return;
  int columns = renderer_.terminal_columns();
  int rows = renderer_.terminal_rows();
  TerminalSize(fd_, columns, rows);
  renderer_.SetTerminalSize(columns, rows);
  if (memory_.any_written()) {
    // The terminal may have moved, cut or kept the old lines as it liked:
    // start from a clear screen and draw display memory again.
    pending_.append("\x1b[0m\x1b[H\x1b[2J");
    renderer_.ForgetScreen();
  }
}

bool DisplayMirror::Draw(std::string_view before, bool final,
                         std::string_view after) {
  frame_.clear();
  frame_.append(pending_);
  pending_.clear();
  if (!before.empty()) {
    // The screen is drawn over the text, wherever it landed.
    frame_.append(before);
    renderer_.ForgetScreen();
  }
  const std::uint16_t shape = memory_.cursor_shape();
  CursorRequest cursor{.row = memory_.cursor_row(),
                       .column = memory_.cursor_column(),
                       .placed = memory_.cursor_placed(),
                       .visible = (shape & 0x2000) == 0,
                       .style = memory_.cursor_shape_set()
                                    ? CursorStyleOf(shape)
                                    : kCursorStyleDefault};
  if (final) {
    cursor.visible = true;
    cursor.style = kCursorStyleDefault;
    cursor.own_colour = true;
  }
  renderer_.Render(memory_.cells(), memory_.written(), cursor, frame_);
  if (final) {
    // The keyboard's modes go before the colours' reset: a terminal that
    // reads their private-parameter SGR as SGR has that undone too.
    frame_.append(after);
    if (!after.empty()) renderer_.ColoursChanged();
    renderer_.ResetColours(frame_);
    // Some terminals drop the printed text that follows an OSC up to the
    // next escape sequence: the give-back never ends in one.
    if (frame_.ends_with(kCursorColourReset)) frame_.append("\x1b[0m");
  }
  // The final frame is written at an end of the run, which a terminal that
  // has stopped reading must not hold up.
  if (frame_.empty()) return true;
  return final ? WriteAllWithin(fd_, frame_, kEndWriteLimitMs)
               : WriteAll(fd_, frame_);
}

}  // namespace kalendrix
