#include "platform/web/browser_keys.hpp"

#include <string_view>

#include "platform/web/page_keys.hpp"

namespace kalendrix {
namespace {

// The letters whose Ctrl shortcut the browser has: bookmark (D), search (E,
// K), find (F, G), history (H), downloads (J), address bar (L), new window
// (N), open (O), print (P), reload (R), save (S), view source (U), paste (V)
// and close (W).
constexpr std::string_view kCtrlLetters = "defghjklnoprsuvw";

bool ControlLetterOfBrowser(char32_t code) {
  // A capital is Ctrl+Shift with the letter (or Caps Lock): the developer
  // tools and the browser's other Ctrl+Shift keys; C stays the break key.
  if (code >= U'A' && code <= U'Z') return code != U'C';
  return code < 0x80 &&
         kCtrlLetters.find(static_cast<char>(code)) != std::string_view::npos;
}

}  // namespace

bool LeftToBrowser(const KeyEvent& event) {
  const unsigned mods = event.mods;
  if (mods & (kPageModMeta | kModAlt)) return true;
  const bool ctrl = (mods & kModCtrl) != 0;
  if (ctrl && (mods & kModShift)) return true;
  if (event.named) {
    const Key key = event.key;
    if (key >= Key::kF1 && key <= Key::kF12) return true;
    if (key == Key::kTab) return (mods & kModShift) != 0 || ctrl;
    if (!ctrl) return false;
    // Ctrl with the page keys switches tabs; Ctrl+Insert copies; Ctrl+Home,
    // Up and Down only sound the bell in the program.
    return key == Key::kPageUp || key == Key::kPageDown ||
           key == Key::kInsert || key == Key::kHome || key == Key::kUp ||
           key == Key::kDown || key == Key::kPadPlus || key == Key::kPadMinus ||
           (key >= Key::kPad0 && key < Key::kCount);
  }
  if (!ctrl) return false;
  // Ctrl with a digit, minus, equals or plus: tabs and zoom.
  const char32_t code = event.code;
  if ((code >= U'0' && code <= U'9') || code == U'-' || code == U'=' ||
      code == U'+' || code == U'_') {
    return true;
  }
  return ControlLetterOfBrowser(code);
}

}  // namespace kalendrix
