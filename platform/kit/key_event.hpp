// A key as a back-end reports it, before it becomes a PC keystroke: a named
// key (the cursor keys, function keys, Enter and the like, whose codes
// change with a modifier) or a character, with the modifiers held. Every
// back-end turns its own input into these events; the PC key map
// (platform/pc_keys) turns them into keystrokes.
#pragma once

#include <cstdint>

namespace kalendrix {

// Modifier bits, as terminals encode them in the parameter m = 1 + bits.
// Any other bit is a modifier the PC keyboard lacks (Super, Hyper, Meta).
inline constexpr unsigned kModShift = 1;
inline constexpr unsigned kModAlt = 2;
inline constexpr unsigned kModCtrl = 4;

// The keys that have no character of their own, or that send different
// codes from their character with a modifier.
enum class Key : std::uint8_t {
  kUp,
  kDown,
  kLeft,
  kRight,
  kHome,
  kEnd,
  kPageUp,
  kPageDown,
  kInsert,
  kDelete,
  kBegin,  // keypad 5 without Num Lock
  kF1,
  kF2,
  kF3,
  kF4,
  kF5,
  kF6,
  kF7,
  kF8,
  kF9,
  kF10,
  kF11,
  kF12,
  kTab,
  kEnter,
  kBackspace,
  kEscape,
  kPadEnter,
  kPadStar,
  kPadPlus,
  kPadMinus,
  kPadSlash,
  kPadDot,
  kPad0,  // to keypad 9, with Num Lock on
  kCount = kPad0 + 10,
};

// The key `offset` places after `base` (F1 + 4 is F5, keypad 0 + 7 is 7).
constexpr Key KeyAfter(Key base, int offset) {
  return static_cast<Key>(static_cast<int>(base) + offset);
}

struct KeyEvent {
  bool named = false;
  Key key = Key::kEscape;  // when named
  char32_t code = 0;       // the character's code point, when not named
  unsigned mods = 0;

  static constexpr KeyEvent Named(Key key, unsigned mods = 0) {
    return KeyEvent{true, key, 0, mods};
  }
  static constexpr KeyEvent Character(char32_t code, unsigned mods = 0) {
    return KeyEvent{false, Key::kEscape, code, mods};
  }
  friend bool operator==(const KeyEvent&, const KeyEvent&) = default;
};

}  // namespace kalendrix
