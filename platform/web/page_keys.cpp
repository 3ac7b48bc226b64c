#include "platform/web/page_keys.hpp"

#include <array>
#include <cstddef>
#include <span>

namespace kalendrix {
namespace {

struct NamedKey {
  std::string_view name;
  Key key;
};

// The `key` names of the keys without a character of their own. Keypad 5
// without Num Lock is "Clear" (or, in some browsers, "Unidentified": see
// PageKeyEvent).
constexpr NamedKey kKeyNames[] = {
    {"ArrowUp", Key::kUp},     {"ArrowDown", Key::kDown},
    {"ArrowLeft", Key::kLeft}, {"ArrowRight", Key::kRight},
    {"Home", Key::kHome},      {"End", Key::kEnd},
    {"PageUp", Key::kPageUp},  {"PageDown", Key::kPageDown},
    {"Insert", Key::kInsert},  {"Delete", Key::kDelete},
    {"Clear", Key::kBegin},    {"Tab", Key::kTab},
    {"Enter", Key::kEnter},    {"Backspace", Key::kBackspace},
    {"Escape", Key::kEscape},  {"F1", Key::kF1},
    {"F2", Key::kF2},          {"F3", Key::kF3},
    {"F4", Key::kF4},          {"F5", Key::kF5},
    {"F6", Key::kF6},          {"F7", Key::kF7},
    {"F8", Key::kF8},          {"F9", Key::kF9},
    {"F10", Key::kF10},        {"F11", Key::kF11},
    {"F12", Key::kF12},
};

// The keypad keys that are keys of their own whatever Num Lock says, by
// their `code`.
constexpr NamedKey kPadCodes[] = {
    {"NumpadEnter", Key::kPadEnter},  {"NumpadMultiply", Key::kPadStar},
    {"NumpadAdd", Key::kPadPlus},     {"NumpadSubtract", Key::kPadMinus},
    {"NumpadDivide", Key::kPadSlash},
};

// The character of each key of the main block on the US layout, by its
// `code`.
struct PlacedCharacter {
  std::string_view code;
  char character;
};
constexpr PlacedCharacter kPlacedCharacters[] = {
    {"Minus", '-'},        {"Equal", '='},      {"BracketLeft", '['},
    {"BracketRight", ']'}, {"Backslash", '\\'}, {"Semicolon", ';'},
    {"Quote", '\''},       {"Backquote", '`'},  {"Comma", ','},
    {"Period", '.'},       {"Slash", '/'},      {"Space", ' '},
};

std::optional<Key> Find(std::span<const NamedKey> table,
                        std::string_view name) {
  for (const NamedKey& entry : table) {
    if (entry.name == name) return entry.key;
  }
  return std::nullopt;
}

// The one code point of a `key` value, or nothing when it holds more (a
// key name) or is not UTF-8.
std::optional<char32_t> SingleCodePoint(std::string_view text) {
  if (text.empty()) return std::nullopt;
  const auto lead = static_cast<unsigned char>(text[0]);
  std::size_t length = 0;
  char32_t code = 0;
  if (lead < 0x80) {
    length = 1;
    code = lead;
  } else if ((lead & 0xE0) == 0xC0) {
    length = 2;
    code = lead & 0x1F;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3;
    code = lead & 0x0F;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4;
    code = lead & 0x07;
  } else {
    return std::nullopt;
  }
  if (text.size() != length) return std::nullopt;
  for (std::size_t i = 1; i < length; ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if ((byte & 0xC0) != 0x80) return std::nullopt;
    code = (code << 6) | (byte & 0x3F);
  }
  return code;
}

// The US character of the key at `code`: "KeyA" to "KeyZ", "Digit0" to
// "Digit9" and the punctuation keys.
std::optional<char> PlacedCharacter(std::string_view code) {
  if (code.size() == 4 && code.starts_with("Key") && code[3] >= 'A' &&
      code[3] <= 'Z') {
    return static_cast<char>(code[3] - 'A' + 'a');
  }
  if (code.size() == 6 && code.starts_with("Digit") && code[5] >= '0' &&
      code[5] <= '9') {
    return code[5];
  }
  for (const auto& entry : kPlacedCharacters) {
    if (entry.code == code) return entry.character;
  }
  return std::nullopt;
}

}  // namespace

std::optional<KeyEvent> PageKeyEvent(std::string_view key,
                                     std::string_view code, unsigned mods) {
  if (const std::optional<Key> pad = Find(kPadCodes, code)) {
    return KeyEvent::Named(*pad, mods);
  }
  // The keypad's digits and point with Num Lock on; with it off their `key`
  // names the cursor key they then are (or "Delete", or "Clear").
  if (code.starts_with("Numpad") && key.size() == 1) {
    if (code == "NumpadDecimal") return KeyEvent::Named(Key::kPadDot, mods);
    if (code.size() == 7 && code[6] >= '0' && code[6] <= '9' &&
        key[0] == code[6]) {
      return KeyEvent::Named(KeyAfter(Key::kPad0, code[6] - '0'), mods);
    }
  }
  // Keypad 5 without Num Lock where the browser has no name for it.
  if (key == "Unidentified" && code == "Numpad5") {
    return KeyEvent::Named(Key::kBegin, mods);
  }
  if (const std::optional<Key> named = Find(kKeyNames, key)) {
    return KeyEvent::Named(*named, mods);
  }
  const std::optional<char32_t> character = SingleCodePoint(key);
  if (!character) return std::nullopt;
  // The layout has made the character, Shift included: Shift must not
  // shift it once more.
  const unsigned without_shift = mods & ~kModShift;
  // Ctrl and Alt with a letter of another script mean the key's place on
  // the keyboard (Ctrl with the Cyrillic letter on the C key is Ctrl-C).
  if ((mods & (kModCtrl | kModAlt)) &&
      (*character < 0x20 || *character > 0x7E)) {
    if (const std::optional<char> placed = PlacedCharacter(code)) {
      return KeyEvent::Character(static_cast<unsigned char>(*placed),
                                 without_shift);
    }
  }
  return KeyEvent::Character(*character, without_shift);
}

std::optional<KeyEvent> PastedKeyEvent(char32_t character, char32_t previous) {
  switch (character) {
    case U'\r':
      return KeyEvent::Named(Key::kEnter);
    case U'\n':
      if (previous == U'\r') return std::nullopt;
      return KeyEvent::Named(Key::kEnter);
    case U'\t':
      return KeyEvent::Named(Key::kTab);
    default:
      break;
  }
  if (character < 0x20 || character == 0x7F) return std::nullopt;
  return KeyEvent::Character(character);
}

}  // namespace kalendrix
