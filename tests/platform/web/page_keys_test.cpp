/*
 * Turns browser keydowns, given as a key name, a code name and modifier bits, into key events, and
 * checks the PC keystrokes that follow from them. One table of named keys is crossed with a set of
 * modifier combinations. Another carries each case through PageKeyEvent and then PcKeystroke, as a
 * real keydown would go. The remaining tests cover keydowns that must give no event, and pasted
 * characters, which PastedKeyEvent judges together with the character before them.
 */
#include "platform/web/page_keys.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string_view>

#include "platform/kit/pc_keys.hpp"
#include "tests/support/keystroke_print.hpp"

namespace kalendrix {

namespace {

// The tables join these with |, so each must be a bit of its own for kCtrl | kAlt to mean both
// keys.
constexpr unsigned kShift = kModShift;
constexpr unsigned kAlt = kModAlt;
constexpr unsigned kCtrl = kModCtrl;
constexpr unsigned kMeta = kPageModMeta;

// Every named key of the page, by the names a browser gives it.
struct NamedCase {
  // The key is what the layout makes of the press, the code is the key's place on the keyboard.
  // "Home" and "7" can both come from "Numpad7", so neither name is enough alone.
  std::string_view key, code;
  Key expected;
};

// Some rows differ in one name only: "Enter" is kEnter at "Enter" but kPadEnter at "NumpadEnter",
// and "NumpadDecimal" is kPadDot for a point or a comma but kDelete for "Delete".
const NamedCase kNamedKeys[] = {
    {"ArrowUp", "ArrowUp", Key::kUp},
    {"ArrowDown", "ArrowDown", Key::kDown},
    {"ArrowLeft", "ArrowLeft", Key::kLeft},
    {"ArrowRight", "ArrowRight", Key::kRight},
    {"Home", "Home", Key::kHome},
    {"End", "End", Key::kEnd},
    {"PageUp", "PageUp", Key::kPageUp},
    {"PageDown", "PageDown", Key::kPageDown},
    {"Insert", "Insert", Key::kInsert},
    {"Delete", "Delete", Key::kDelete},
    {"Clear", "Numpad5", Key::kBegin},
    {"Unidentified", "Numpad5", Key::kBegin},
    {"Tab", "Tab", Key::kTab},
    {"Enter", "Enter", Key::kEnter},
    {"Backspace", "Backspace", Key::kBackspace},
    {"Escape", "Escape", Key::kEscape},
    {"F1", "F1", Key::kF1},
    {"F2", "F2", Key::kF2},
    {"F3", "F3", Key::kF3},
    {"F4", "F4", Key::kF4},
    {"F5", "F5", Key::kF5},
    {"F6", "F6", Key::kF6},
    {"F7", "F7", Key::kF7},
    {"F8", "F8", Key::kF8},
    {"F9", "F9", Key::kF9},
    {"F10", "F10", Key::kF10},
    {"F11", "F11", Key::kF11},
    {"F12", "F12", Key::kF12},
    // The keypad: its own keys whatever Num Lock says, its digits with Num
    // Lock on, and with it off the cursor keys they are.
    {"Enter", "NumpadEnter", Key::kPadEnter},
    {"*", "NumpadMultiply", Key::kPadStar},
    {"+", "NumpadAdd", Key::kPadPlus},
    {"-", "NumpadSubtract", Key::kPadMinus},
    {"/", "NumpadDivide", Key::kPadSlash},
    {".", "NumpadDecimal", Key::kPadDot},
    {",", "NumpadDecimal", Key::kPadDot},
    {"Delete", "NumpadDecimal", Key::kDelete},
    {"0", "Numpad0", Key::kPad0},
    {"5", "Numpad5", KeyAfter(Key::kPad0, 5)},
    {"9", "Numpad9", KeyAfter(Key::kPad0, 9)},
    {"Home", "Numpad7", Key::kHome},
    {"Insert", "Numpad0", Key::kInsert},
};

// A named key yields its event under Meta and under Ctrl-Alt too, unlike the letters in the
// keystroke table, which give nothing with those modifiers.
TEST(PageKeyEvent, EveryNamedKeyWithEveryModifierKeepsTheModifiers) {
  // Meta is tried only alone, and no set holds three modifiers.
  constexpr unsigned kMods[] = {0,     kShift,         kCtrl,
                                kAlt,  kCtrl | kShift, kCtrl | kAlt,
                                kMeta, kAlt | kShift};
  for (const NamedCase& c : kNamedKeys) {
    for (const unsigned mods : kMods) {
      // The result is an optional, so a key that gives no event fails here as well as one with the
      // wrong key or modifiers.
      EXPECT_EQ(PageKeyEvent(c.key, c.code, mods),
                KeyEvent::Named(c.expected, mods))
          << c.key << " at " << c.code << " with modifiers " << mods;
    }
  }
}

// The keystroke a keydown gives the program, through the shared PC map.
struct KeystrokeCase {
  std::string_view what, key, code;
  unsigned mods;
  // Empty means no keystroke, whether PageKeyEvent gave no event or PcKeystroke had no keystroke
  // for it.
  std::optional<Keystroke> expected;
};

// Takes the scan code first, while Keystroke's braces take the character first: K(0x1E, 'A') is
// Keystroke{'A', 0x1E}. Swapping the two in one place only would corrupt every row.
constexpr std::optional<Keystroke> K(std::uint8_t scan,
                                     std::uint8_t character) {
  return Keystroke{character, scan};
}

// A control code is the low five bits of the letter: 'z' is 0x7A, so Ctrl-Z gives 0x1A, with the
// scan code 0x2C of Z although the press was at "KeyW". Character 0 marks a keystroke known by its
// scan code alone, as in Alt-X. Scan 0 is the reverse: é arrives only as its code page 437 byte
// 0x82.
const KeystrokeCase kKeystrokes[] = {
    {"a digit", "1", "Digit1", 0, K(0x02, '1')},
    {"a comma", ",", "Comma", 0, K(0x33, ',')},
    {"Shift with a letter", "A", "KeyA", kShift, K(0x1E, 'A')},
    // The layout has shifted the character already: Shift+7 on a German
    // layout is the slash, not the question mark.
    {"a shifted character of another layout", "/", "Digit7", kShift,
     K(0x35, '/')},
    {"Ctrl-C, the break key", "c", "KeyC", kCtrl, K(0x2E, 0x03)},
    {"Ctrl-Shift-C", "C", "KeyC", kCtrl | kShift, K(0x2E, 0x03)},
    // Ctrl with a letter of the layout is that letter's control code; with
    // a letter of another script, the letter at the key's place.
    {"Ctrl-Z on an AZERTY layout", "z", "KeyW", kCtrl, K(0x2C, 0x1A)},
    {"Ctrl with a Cyrillic letter", "\xD1\x81", "KeyC", kCtrl, K(0x2E, 0x03)},
    {"Alt with a Cyrillic letter", "\xD1\x84", "KeyA", kAlt, K(0x1E, 0)},
    {"Alt with a letter", "x", "KeyX", kAlt, K(0x2D, 0)},
    {"Alt with a top-row digit", "1", "Digit1", kAlt, K(0x78, 0)},
    {"Ctrl-6", "6", "Digit6", kCtrl, K(0x07, 0x1E)},
    {"Ctrl-2", "2", "Digit2", kCtrl, K(0x03, 0)},
    {"Ctrl-]", "]", "BracketRight", kCtrl, K(0x1B, 0x1D)},
    {"Ctrl-minus", "-", "Minus", kCtrl, K(0x0C, 0x1F)},
    {"space", " ", "Space", 0, K(0x39, ' ')},
    {"a letter of code page 437", "\xC3\xA9", "Digit2", 0, K(0, 0x82)},
    {"the keypad's 7 with Num Lock", "7", "Numpad7", 0, K(0x47, '7')},
    {"the keypad's 7 without Num Lock", "Home", "Numpad7", 0, K(0x47, 0)},
    {"keypad Enter", "Enter", "NumpadEnter", 0, K(0xE0, 0x0D)},
    {"keypad 5 without Num Lock", "Clear", "Numpad5", 0, K(0x4C, 0)},
    {"keypad 5 without Num Lock, unnamed", "Unidentified", "Numpad5", 0,
     K(0x4C, 0)},
    {"Ctrl-Enter", "Enter", "Enter", kCtrl, K(0x1C, 0x0A)},
    {"Ctrl-Backspace", "Backspace", "Backspace", kCtrl, K(0x0E, 0x7F)},
    {"Shift-Tab", "Tab", "Tab", kShift, K(0x0F, 0)},
    {"Ctrl-End", "End", "End", kCtrl, K(0x75, 0)},
    {"F11", "F11", "F11", 0, K(0x85, 0)},
    {"Alt-F12", "F12", "F12", kAlt, K(0x8C, 0)},
    // What the PC keyboard has not got stays with the browser.
    {"the euro sign", "\xE2\x82\xAC", "KeyE", 0, std::nullopt},
    {"a glyph of a control code", "\xE2\x98\xBA", "KeyQ", 0, std::nullopt},
    {"Meta with a letter", "c", "KeyC", kMeta, std::nullopt},
    {"Ctrl-Alt with a letter", "c", "KeyC", kCtrl | kAlt, std::nullopt},
};

// Rows expecting no keystroke pass whichever of the two steps refuses the key, so they don't pin
// down where that happens.
TEST(PageKeyEvent, KeydownsGiveThePcKeystrokes) {
  for (const KeystrokeCase& c : kKeystrokes) {
    const std::optional<KeyEvent> event = PageKeyEvent(c.key, c.code, c.mods);
    // The PC map is asked only when there is an event to map; otherwise the empty result stands.
    const std::optional<Keystroke> key =
        event ? PcKeystroke(*event) : std::nullopt;
    EXPECT_EQ(key, c.expected) << c.what;
  }
}

// Covers modifiers pressed alone, dead keys, input method keys and malformed names. The byte 0xFF
// never occurs in UTF-8, and 0xC3 is a lead byte without its second byte; both come with the code
// "KeyA", so a known place must not be enough to make an event.
TEST(PageKeyEvent, KeysWithoutAnyUseAreLeftToTheBrowser) {
  // Each pair is key, then code. "Unidentified" gives nothing here because its code is empty; with
  // "Numpad5" it is kBegin in the table of named keys.
  constexpr std::string_view kKeys[][2] = {
      {"Shift", "ShiftLeft"},  {"Control", "ControlLeft"},
      {"Alt", "AltLeft"},      {"Meta", "MetaLeft"},
      {"Dead", "BracketLeft"}, {"Unidentified", ""},
      {"Process", "KeyA"},     {"CapsLock", "CapsLock"},
      {"AudioVolumeUp", ""},   {"", ""},
      {"\xFF", "KeyA"},        {"\xC3", "KeyA"},
  };
  for (const auto& names : kKeys) {
    EXPECT_EQ(PageKeyEvent(names[0], names[1], 0), std::nullopt) << names[0];
  }
}

TEST(PastedKeyEvent, TextIsTypedWithItsLineEndsAndTabs) {
  struct Case {
    // The previous character matters for a line feed: after U'\r' it gives nothing, since the
    // return has already given Enter, but after U'0' it is an Enter of its own.
    char32_t character, previous;
    std::optional<KeyEvent> expected;
  };
  const Case kCases[] = {
      {U'1', 0, KeyEvent::Character(U'1')},
      {U'\u00F1', U'1', KeyEvent::Character(U'\u00F1')},
      {U'\r', U'0', KeyEvent::Named(Key::kEnter)},
      {U'\n', U'\r', std::nullopt},  // CR LF is one line end
      {U'\n', U'0', KeyEvent::Named(Key::kEnter)},
      {U'\t', 0, KeyEvent::Named(Key::kTab)},
      {U'\x03', 0, std::nullopt},  // no break key from a paste
      {U'\x1B', 0, std::nullopt},
      {U'\x7F', 0, std::nullopt},
  };
  for (const Case& c : kCases) {
    // The cast makes a failure name the character by its number, which also shows control
    // characters.
    EXPECT_EQ(PastedKeyEvent(c.character, c.previous), c.expected)
        << static_cast<unsigned>(c.character);
  }
}

}  // namespace
}  // namespace kalendrix
