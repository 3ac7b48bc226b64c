#include "platform/windows/key_records.hpp"

namespace kalendrix {
namespace {

unsigned ModifiersOf(DWORD state) {
  unsigned mods = 0;
  if (state & SHIFT_PRESSED) mods |= kModShift;
  if (state & (LEFT_ALT_PRESSED | RIGHT_ALT_PRESSED)) mods |= kModAlt;
  if (state & (LEFT_CTRL_PRESSED | RIGHT_CTRL_PRESSED)) mods |= kModCtrl;
  return mods;
}

// The keys that have a name of their own, and whether the record's key is
// one of them. The grey cursor block (ENHANCED_KEY) and the keypad with Num
// Lock off give the same virtual keys, and the PC gives them the same
// codes; keypad Enter and slash differ only by ENHANCED_KEY.
std::optional<Key> NamedKey(WORD vk, bool enhanced) {
  switch (vk) {
    case VK_UP:
      return Key::kUp;
    case VK_DOWN:
      return Key::kDown;
    case VK_LEFT:
      return Key::kLeft;
    case VK_RIGHT:
      return Key::kRight;
    case VK_HOME:
      return Key::kHome;
    case VK_END:
      return Key::kEnd;
    case VK_PRIOR:
      return Key::kPageUp;
    case VK_NEXT:
      return Key::kPageDown;
    case VK_INSERT:
      return Key::kInsert;
    case VK_DELETE:
      return Key::kDelete;
    case VK_CLEAR:
      return Key::kBegin;
    case VK_TAB:
      return Key::kTab;
    case VK_RETURN:
      return enhanced ? Key::kPadEnter : Key::kEnter;
    case VK_BACK:
      return Key::kBackspace;
    case VK_ESCAPE:
      return Key::kEscape;
    case VK_MULTIPLY:
      return Key::kPadStar;
    case VK_ADD:
      return Key::kPadPlus;
    case VK_SUBTRACT:
      return Key::kPadMinus;
    case VK_DIVIDE:
      return Key::kPadSlash;
    case VK_DECIMAL:
      return Key::kPadDot;
    default:
      break;
  }
  if (vk >= VK_F1 && vk <= VK_F12) return KeyAfter(Key::kF1, vk - VK_F1);
  if (vk >= VK_NUMPAD0 && vk <= VK_NUMPAD9) {
    return KeyAfter(Key::kPad0, vk - VK_NUMPAD0);
  }
  return std::nullopt;
}

// A keypad key that, held with Alt alone, builds a character code: the
// digits with Num Lock on, and the same keys as cursor keys with it off.
bool KeypadCodeKey(WORD vk, bool enhanced) {
  if (vk >= VK_NUMPAD0 && vk <= VK_NUMPAD9) return true;
  if (enhanced) return false;
  switch (vk) {
    case VK_INSERT:
    case VK_END:
    case VK_DOWN:
    case VK_NEXT:
    case VK_LEFT:
    case VK_CLEAR:
    case VK_RIGHT:
    case VK_HOME:
    case VK_UP:
    case VK_PRIOR:
      return true;
    default:
      return false;
  }
}

// The character on the key without Shift, for a key held with Ctrl or Alt,
// whose record carries a control code or nothing in place of it.
char32_t UnshiftedCharacter(WORD vk) {
  if (vk >= 'A' && vk <= 'Z') return static_cast<char32_t>(vk - 'A' + 'a');
  if ((vk >= '0' && vk <= '9') || vk == VK_SPACE) return vk;
  // The punctuation keys lie where the layout puts them. A dead key has
  // the top bit set and is no character.
  const UINT mapped = MapVirtualKeyW(vk, MAPVK_VK_TO_CHAR);
  if (mapped == 0 || (mapped & 0x80000000u) != 0) return 0;
  char32_t c = mapped & 0xFFFF;
  if (c >= 'A' && c <= 'Z') c += 'a' - 'A';
  return c;
}

bool Surrogate(wchar_t c) { return c >= 0xD800 && c <= 0xDFFF; }

}  // namespace

bool IsBreakRecord(const KEY_EVENT_RECORD& record) {
  return record.bKeyDown && record.wVirtualKeyCode == VK_CANCEL;
}

std::optional<KeyEvent> KeyEventOfRecord(const KEY_EVENT_RECORD& record) {
  const WORD vk = record.wVirtualKeyCode;
  const wchar_t c = record.uChar.UnicodeChar;
  if (!record.bKeyDown) {
    // Alt let go after a code typed on the keypad: the code's character.
    if (vk == VK_MENU && c != 0 && !Surrogate(c)) {
      return KeyEvent::Character(static_cast<char32_t>(c));
    }
    return std::nullopt;
  }
  const DWORD state = record.dwControlKeyState;
  const bool enhanced = (state & ENHANCED_KEY) != 0;
  const unsigned mods = ModifiersOf(state);
  const bool ctrl = (mods & kModCtrl) != 0;
  const bool alt = (mods & kModAlt) != 0;
  if (alt && !ctrl && KeypadCodeKey(vk, enhanced)) return std::nullopt;
  if (const std::optional<Key> key = NamedKey(vk, enhanced)) {
    return KeyEvent::Named(*key, mods);
  }
  if (Surrogate(c)) return std::nullopt;
  // AltGr is Ctrl with Alt to the console: what it types is the layout's
  // character, as is every character typed without Ctrl or Alt (Shift is
  // in it already).
  if (c >= 0x20 && c != 0x7F && ctrl == alt) {
    return KeyEvent::Character(static_cast<char32_t>(c));
  }
  if (ctrl != alt) {
    const char32_t base = UnshiftedCharacter(vk);
    if (base != 0) return KeyEvent::Character(base, mods);
  }
  return std::nullopt;
}

}  // namespace kalendrix
