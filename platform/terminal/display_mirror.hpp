// Display memory and the hardware cursor, mirrored onto a terminal: at each
// update one write of what changed since the last one (through the screen
// renderer), the bell and a clear after a resize included.
#pragma once

#include <string>
#include <string_view>

#include "platform/kit/display_memory.hpp"
#include "platform/platform.hpp"
#include "platform/terminal/screen_renderer.hpp"

namespace kalendrix {

class DisplayMirror {
 public:
  // Mirrors `memory`, which must outlive the mirror. Until Open there is no
  // display: the memory keeps no cells, as nothing shows or reads them.
  explicit DisplayMirror(DisplayMemory& memory);
  DisplayMirror(const DisplayMirror&) = delete;
  DisplayMirror& operator=(const DisplayMirror&) = delete;

  // Mirrors onto the terminal `fd`: display memory as large as the terminal
  // is now, each side capped at 255.
  void Open(int fd, RendererOptions options);
  bool active() const { return fd_ >= 0; }

  // Sounded with the next update, in the same write.
  void Bell();

  // The terminal's size may have changed, or its screen been redrawn by
  // someone else: a clear and all of display memory at the next update,
  // cut to the terminal's size now.
  void Resized();
  // The cursor was given back to the terminal's own shape (a stop).
  void CursorGivenBack() { renderer_.CursorGivenBack(); }
  // The terminal's own cursor style, as it told it (see
  // ScreenRenderer::SetOwnCursorStyle).
  void SetOwnCursorStyle(int style) { renderer_.SetOwnCursorStyle(style); }
  // Something else wrote to the terminal: nothing on it is known.
  void ForgetScreen() { renderer_.ForgetScreen(); }

  // Writes `before` (text that lands at the terminal's cursor), then what
  // changed; `final` shows the cursor in the terminal's own shape, resets
  // the colours and ends with `after`, and gives up on a terminal that does
  // not take it within kEndWriteLimitMs. False when the write failed, with
  // errno saying why.
  bool Draw(std::string_view before, bool final, std::string_view after);

 private:
  int fd_ = -1;
  // The cells the program has written stay marked for good: the renderer
  // leaves the others as the terminal shows them.
  DisplayMemory& memory_;
  ScreenRenderer renderer_;
  // Bytes for the next write (the bell, a clear after a resize).
  std::string pending_;
  std::string frame_;
};

}  // namespace kalendrix
