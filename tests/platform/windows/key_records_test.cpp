// Console key records as the keystrokes the program gets: what a user
// typing on a Windows console's keyboard (US layout) delivers to the line
// editor and the key reply.
#include "platform/windows/key_records.hpp"

#include <gtest/gtest.h>

#include <optional>

#include "platform/kit/pc_keys.hpp"

namespace kalendrix {
namespace {

// One console key record, reduced to the fields that vary, and the keystroke it must lead to. An
// empty expectation means that the record delivers nothing.
struct RecordCase {
  const char* what;
  // Letter and digit keys have their ASCII capitals and digits as virtual key codes, so the row
  // for a small n pairs 'N' with L'n'.
  WORD vk;
  wchar_t character;
  DWORD state;
  // False for a release. Releases deliver nothing, except that letting go of Alt delivers a
  // character composed on the keypad.
  bool down;
  std::optional<Keystroke> expected;  // scan, then character below
};

constexpr DWORD kShift = SHIFT_PRESSED;
constexpr DWORD kCtrl = LEFT_CTRL_PRESSED;
constexpr DWORD kAlt = LEFT_ALT_PRESSED;
// Windows reports AltGr as right Alt with left Ctrl. A character typed this way must count as
// plain text, not as a Ctrl or Alt combination.
constexpr DWORD kAltGr = RIGHT_ALT_PRESSED | LEFT_CTRL_PRESSED;
// Tells apart keys that share a virtual key code: VK_RETURN gives scan 0x1C without this bit and
// 0xE0 with it.
constexpr DWORD kEnhanced = ENHANCED_KEY;
constexpr DWORD kNumLock = NUMLOCK_ON;

// Scan code first, as the tables read; Keystroke itself takes the character first.
constexpr Keystroke PC(std::uint8_t scan, std::uint8_t character) {
  return Keystroke{character, scan};
}

// Runs a case through both steps, KeyEventOfRecord and then PcKeystroke, and returns empty if
// either has nothing to give.
std::optional<Keystroke> KeystrokeOf(const RecordCase& c) {
  // Zeroed, so the record's own scan code stays 0. The scan codes expected below must therefore
  // come from the virtual key, the character and the state.
  KEY_EVENT_RECORD record{};
  record.bKeyDown = c.down;
  record.wRepeatCount = 1;
  record.wVirtualKeyCode = c.vk;
  record.uChar.UnicodeChar = c.character;
  record.dwControlKeyState = c.state;
  const std::optional<KeyEvent> event = KeyEventOfRecord(record);
  if (!event) return std::nullopt;
  return PcKeystroke(*event);
}

TEST(KeyRecords, KeystrokesOfTheConsoleKeyboard) {
  // The VK_END rows show how the state decides: with Alt alone it is a keypad digit of a character
  // code and gives nothing, with Alt and the enhanced bit it is the grey key and gives 0x9F. In
  // the AltGr row '@' has scan 0x03, the US 2 key that bears it, not that of the Q pressed. The
  // lone surrogate is half of a UTF-16 pair and so no character.
  const RecordCase cases[] = {
      {"digit", '1', L'1', 0, true, PC(0x02, '1')},
      {"comma", VK_OEM_COMMA, L',', 0, true, PC(0x33, ',')},
      {"letter", 'N', L'n', 0, true, PC(0x31, 'n')},
      {"shifted letter", 'E', L'E', kShift, true, PC(0x12, 'E')},
      {"shifted digit", '1', L'!', kShift, true, PC(0x02, '!')},
      {"Enter", VK_RETURN, L'\r', 0, true, PC(0x1C, 0x0D)},
      {"keypad Enter", VK_RETURN, L'\r', kEnhanced, true, PC(0xE0, 0x0D)},
      {"Ctrl-Enter", VK_RETURN, L'\n', kCtrl, true, PC(0x1C, 0x0A)},
      {"Backspace", VK_BACK, L'\b', 0, true, PC(0x0E, 0x08)},
      {"Ctrl-Backspace", VK_BACK, 0x7F, kCtrl, true, PC(0x0E, 0x7F)},
      {"Tab", VK_TAB, L'\t', 0, true, PC(0x0F, 0x09)},
      {"Shift-Tab", VK_TAB, L'\t', kShift, true, PC(0x0F, 0)},
      {"Esc", VK_ESCAPE, 0x1B, 0, true, PC(0x01, 0x1B)},
      {"Ctrl-C, a key with break checking off", 'C', 0x03, kCtrl, true,
       PC(0x2E, 0x03)},
      {"Ctrl-T", 'T', 0x14, kCtrl, true, PC(0x14, 0x14)},
      {"Ctrl-shifted letter", 'R', 0x12, kCtrl | kShift, true, PC(0x13, 0x12)},
      {"Ctrl-[", VK_OEM_4, 0x1B, kCtrl, true, PC(0x1A, 0x1B)},
      {"Ctrl-2", '2', 0, kCtrl, true, PC(0x03, 0)},
      {"Ctrl-6", '6', 0x1E, kCtrl | kShift, true, PC(0x07, 0x1E)},
      {"Alt-X", 'X', L'x', kAlt, true, PC(0x2D, 0)},
      {"Alt-1", '1', L'1', kAlt, true, PC(0x78, 0)},
      {"F1", VK_F1, 0, 0, true, PC(0x3B, 0)},
      {"Shift-F1", VK_F1, 0, kShift, true, PC(0x54, 0)},
      {"F11", VK_F11, 0, 0, true, PC(0x85, 0)},
      {"grey Up", VK_UP, 0, kEnhanced, true, PC(0x48, 0)},
      {"keypad Up, Num Lock off", VK_UP, 0, 0, true, PC(0x48, 0)},
      {"Ctrl-Left", VK_LEFT, 0, kCtrl | kEnhanced, true, PC(0x73, 0)},
      {"grey Insert", VK_INSERT, 0, kEnhanced, true, PC(0x52, 0)},
      {"grey Delete", VK_DELETE, 0, kEnhanced, true, PC(0x53, 0)},
      {"Home", VK_HOME, 0, kEnhanced, true, PC(0x47, 0)},
      {"Ctrl-End", VK_END, 0, kCtrl | kEnhanced, true, PC(0x75, 0)},
      {"keypad 5, Num Lock off", VK_CLEAR, 0, 0, true, PC(0x4C, 0)},
      {"keypad 7, Num Lock on", VK_NUMPAD7, L'7', kNumLock, true,
       PC(0x47, '7')},
      {"keypad slash", VK_DIVIDE, L'/', kEnhanced, true, PC(0xE0, '/')},
      {"code page 437 letter", 'E', L'\u00e9', 0, true, PC(0, 0x82)},
      {"AltGr character", 'Q', L'@', kAltGr, true, PC(0x03, '@')},
      // Ctrl-Break is no key event (see below).
      {"Ctrl-Break", VK_CANCEL, 0x03, kCtrl | kEnhanced, true, std::nullopt},
      {"a character the code page lacks", 'A', L'\u0100', 0, true,
       std::nullopt},
      {"key released", '1', L'1', 0, false, std::nullopt},
      {"Shift alone", VK_SHIFT, 0, kShift, true, std::nullopt},
      {"Ctrl alone", VK_CONTROL, 0, kCtrl, true, std::nullopt},
      {"keypad digit typed with Alt", VK_NUMPAD1, 0, kAlt | kNumLock, true,
       std::nullopt},
      {"keypad End typed with Alt", VK_END, 0, kAlt, true, std::nullopt},
      {"Alt let go after a keypad code", VK_MENU, L'\u00e9', 0, false,
       PC(0, 0x82)},
      {"Alt let go", VK_MENU, 0, 0, false, std::nullopt},
      {"Alt with the grey End still moves", VK_END, 0, kAlt | kEnhanced, true,
       PC(0x9F, 0)},
      {"lone surrogate", 'A', 0xD83D, 0, true, std::nullopt},
  };
  for (const RecordCase& c : cases) {
    const std::optional<Keystroke> got = KeystrokeOf(c);
    // Must come before the fields are compared: it leaves the test on a mismatch, so c.expected is
    // never dereferenced while empty.
    ASSERT_EQ(got.has_value(), c.expected.has_value()) << c.what;
    if (got) {
      EXPECT_EQ(got->scan, c.expected->scan) << c.what;
      EXPECT_EQ(got->character, c.expected->character) << c.what;
    }
  }
}

// One record is reused and changed step by step, so each check depends on the assignments before
// it.
TEST(KeyRecords, CtrlBreakIsTheBreakKeyWhenPressed) {
  KEY_EVENT_RECORD record{};
  record.bKeyDown = TRUE;
  record.wVirtualKeyCode = VK_CANCEL;
  record.dwControlKeyState = kCtrl;
  EXPECT_TRUE(IsBreakRecord(record));
  record.bKeyDown = FALSE;
  EXPECT_FALSE(IsBreakRecord(record)) << "released";
  record.bKeyDown = TRUE;
  // Ctrl is still held and the character is 0x03, which a Ctrl-Break record can carry too. Only
  // the virtual key separates the two, so the decision can't rest on the character.
  record.wVirtualKeyCode = 'C';
  record.uChar.UnicodeChar = 0x03;
  EXPECT_FALSE(IsBreakRecord(record)) << "Ctrl-C is a key of its own";
}

}  // namespace
}  // namespace kalendrix
