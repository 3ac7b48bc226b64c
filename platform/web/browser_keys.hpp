// The keys that the page leaves to the browser although the PC keyboard has
// them: the browser's own shortcuts (address bar, back and forward, reload,
// find, print, save, zoom, tabs, developer tools, the function keys, Alt and
// Meta with any key) and Shift+Tab, the way out of the screen. The program
// has no use for them, or another key does the same (Ctrl+Right for Ctrl+F,
// Home for Ctrl+K), so a keyboard user keeps the browser's keys.
#pragma once

#include "platform/kit/key_event.hpp"

namespace kalendrix {

// True when the page must not take `event` and lets the browser act on it.
bool LeftToBrowser(const KeyEvent& event);

}  // namespace kalendrix
