/*
 * Sends a table of keydowns through PageKeyEvent and then LeftToBrowser, and checks who gets each
 * key. Several keys stand on both sides with different modifiers, so the table fixes where the
 * line runs: Tab alone is the program's, while Shift-Tab and Ctrl-Tab are the browser's.
 */
#include "platform/web/browser_keys.hpp"

#include <gtest/gtest.h>

#include "platform/web/page_keys.hpp"

namespace kalendrix {
namespace {

constexpr unsigned kShift = kModShift;
constexpr unsigned kAlt = kModAlt;
constexpr unsigned kCtrl = kModCtrl;

// The key is the character or name the layout gives, the code is the key's place on the keyboard,
// and browser is true where LeftToBrowser must say yes. Ctrl-C and Ctrl-Shift-C are false, because
// the program needs its break key, while Ctrl-V is true.
struct Case {
  const char* key;
  const char* code;
  unsigned mods;
  bool browser;
};

// Keydowns as a browser names them, and whether the page leaves them to the
// browser.
const Case kCases[] = {
    // The browser's shortcuts.
    {"F5", "F5", 0, true},
    {"F6", "F6", 0, true},
    {"F12", "F12", 0, true},
    {"F1", "F1", kShift, true},
    {"l", "KeyL", kCtrl, true},
    {"f", "KeyF", kCtrl, true},
    {"p", "KeyP", kCtrl, true},
    {"s", "KeyS", kCtrl, true},
    {"R", "KeyR", kCtrl | kShift, true},
    {"I", "KeyI", kCtrl | kShift, true},
    {"C", "KeyC", kCtrl | kShift, false},
    {"v", "KeyV", kCtrl, true},
    {"-", "Minus", kCtrl, true},
    {"=", "Equal", kCtrl, true},
    {"0", "Digit0", kCtrl, true},
    {"2", "Digit2", kCtrl, true},
    {"d", "KeyD", kAlt, true},
    {"ArrowLeft", "ArrowLeft", kAlt, true},
    {"Home", "Home", kAlt, true},
    {"l", "KeyL", kPageModMeta, true},
    {"PageDown", "PageDown", kCtrl, true},
    {"Insert", "Insert", kCtrl, true},
    {"Tab", "Tab", kShift, true},
    {"Tab", "Tab", kCtrl, true},
    // Against the Cyrillic layout, Ctrl with the letter on the L key.
    {"\xD0\xB4", "KeyL", kCtrl, true},
    // The program's keys.
    {"Tab", "Tab", 0, false},
    {"Escape", "Escape", 0, false},
    {"Enter", "Enter", 0, false},
    {"Backspace", "Backspace", 0, false},
    {"Backspace", "Backspace", kCtrl, false},
    {"ArrowUp", "ArrowUp", 0, false},
    {"ArrowLeft", "ArrowLeft", kCtrl, false},
    {"End", "End", kCtrl, false},
    {"Delete", "Delete", 0, false},
    {"Insert", "Insert", 0, false},
    {"c", "KeyC", kCtrl, false},
    {"t", "KeyT", kCtrl, false},
    {"a", "KeyA", kCtrl, false},
    {"]", "BracketRight", kCtrl, false},
    {"A", "KeyA", kShift, false},
    {"1", "Digit1", 0, false},
    {",", "Comma", 0, false},
    {"+", "NumpadAdd", 0, false},
};

TEST(LeftToBrowser, TheBrowserKeepsItsShortcutsAndTheProgramItsKeys) {
  for (const Case& c : kCases) {
    const auto event = PageKeyEvent(c.key, c.code, c.mods);
    // Each row must give an event, even one meant for the browser; the assertion also guards the
    // dereference below, which an empty optional would make undefined.
    ASSERT_TRUE(event.has_value()) << c.key << " " << c.mods;
    EXPECT_EQ(LeftToBrowser(*event), c.browser) << c.key << " " << c.mods;
  }
}

}  // namespace
}  // namespace kalendrix
