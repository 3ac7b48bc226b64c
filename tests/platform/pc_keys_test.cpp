#include "platform/pc_keys.hpp"

#include <gtest/gtest.h>

#include <optional>

#include "platform/scan_codes.hpp"
#include "tests/support/keystroke_print.hpp"

namespace kalendrix {

namespace {

constexpr unsigned kShift = kModShift;
constexpr unsigned kAlt = kModAlt;
constexpr unsigned kCtrl = kModCtrl;

// Written scan code first, as the PC tables show keystrokes.
constexpr std::optional<Keystroke> K(std::uint8_t scan,
                                     std::uint8_t character) {
  return Keystroke{character, scan};
}
constexpr std::optional<Keystroke> kNoKey = std::nullopt;

constexpr KeyEvent Named(Key key, unsigned mods = 0) {
  return KeyEvent::Named(key, mods);
}
constexpr KeyEvent Char(char32_t code, unsigned mods = 0) {
  return KeyEvent::Character(code, mods);
}

struct Case {
  KeyEvent event;
  std::optional<Keystroke> key;
};

const Case kCases[] = {
    // Named keys alone and with each modifier.
    {Named(Key::kUp), K(0x48, 0)},
    {Named(Key::kUp, kShift), K(0x48, 0)},
    {Named(Key::kUp, kCtrl), K(0x8D, 0)},
    {Named(Key::kUp, kAlt), K(0x98, 0)},
    {Named(Key::kDelete, kCtrl), K(0x93, 0)},
    {Named(Key::kF1), K(0x3B, 0)},
    {Named(Key::kF10, kShift), K(0x5D, 0)},
    {Named(Key::kF10, kCtrl), K(0x67, 0)},
    {Named(Key::kF10, kAlt), K(0x71, 0)},
    {Named(Key::kF12, kAlt), K(0x8C, 0)},
    {Named(Key::kTab, kShift), K(0x0F, 0)},
    {Named(Key::kEnter, kCtrl), K(0x1C, 0x0A)},
    {Named(Key::kBackspace, kCtrl), K(0x0E, 0x7F)},
    {Named(Key::kEscape, kAlt), K(0x01, 0)},
    {Named(Key::kPadEnter), K(kEnhancedMarker, 0x0D)},
    {Named(Key::kPadSlash), K(kEnhancedMarker, '/')},
    {KeyEvent::Named(KeyAfter(Key::kPad0, 9)), K(0x49, '9')},
    // With several modifiers Alt wins over Ctrl over Shift; Ctrl with Alt
    // has no code.
    {Named(Key::kHome, kShift | kCtrl), K(0x77, 0)},
    {Named(Key::kHome, kShift | kAlt), K(0x97, 0)},
    {Named(Key::kHome, kCtrl | kAlt), kNoKey},
    {Char('a', kCtrl | kAlt), kNoKey},
    // Keys the PC keyboard has no code for.
    {Named(Key::kBegin, kAlt), kNoKey},
    {Named(Key::kPadDot, kCtrl), kNoKey},
    {Named(Key::kPad0, kAlt), kNoKey},
    {Named(Key::kUp, 8), kNoKey},  // Super
    {Char('a', 32), kNoKey},       // Meta
    // Characters with the scan codes of their keys.
    {Char('a'), K(0x1E, 'a')},
    {Char('a', kShift), K(0x1E, 'A')},
    {Char('1', kShift), K(0x02, '!')},
    {Char('~'), K(0x29, '~')},
    {Char('a', kCtrl), K(0x1E, 0x01)},
    {Char('Z', kCtrl), K(0x2C, 0x1A)},
    {Char('[', kCtrl), K(0x1A, 0x1B)},
    {Char('2', kCtrl), K(0x03, 0x00)},
    {Char('_', kCtrl), K(0x0C, 0x1F)},
    {Char(' ', kCtrl), K(0x39, ' ')},
    {Char('.', kCtrl), kNoKey},
    {Char('a', kAlt), K(0x1E, 0)},
    {Char('1', kAlt), K(0x78, 0)},
    {Char('=', kAlt), K(0x83, 0)},
    {Char(' ', kAlt), K(0x39, ' ')},
    // Control characters come as named keys or with Ctrl, never as such.
    {Char(0x0D), kNoKey},
    {Char(0x7F), kNoKey},
    // Beyond ASCII: the code page 437 byte, without a scan code.
    {Char(U'\u00e9'), K(0, 0x82)},
    {Char(U'\u2550'), K(0, 0xCD)},
    {Char(U'\u00e9', kAlt), kNoKey},
    {Char(U'\u20ac'), kNoKey},  // not in the code page
    {Char(U'\u263a'), kNoKey},  // the glyph of the byte 1
};

TEST(PcKeysTest, EachEventGivesThePcKeystroke) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::PrintToString(c.event.named
                                            ? static_cast<int>(c.event.key)
                                            : static_cast<int>(c.event.code)) +
                 " mods " + std::to_string(c.event.mods));
    EXPECT_EQ(PcKeystroke(c.event), c.key);
  }
}

// Every named key with each modifier gives a keystroke or none, never the
// empty keystroke, which the console would take for Ctrl-Break.
TEST(PcKeysTest, NoEventGivesTheEmptyKeystroke) {
  for (int key = 0; key < static_cast<int>(Key::kCount); ++key) {
    for (unsigned mods = 0; mods < 8; ++mods) {
      const std::optional<Keystroke> stroke =
          PcKeystroke(KeyEvent::Named(static_cast<Key>(key), mods));
      EXPECT_NE(stroke, Keystroke{}) << "key " << key << " mods " << mods;
    }
  }
  for (char32_t code = 0; code < 0x3000; ++code) {
    for (unsigned mods = 0; mods < 8; ++mods) {
      EXPECT_NE(PcKeystroke(KeyEvent::Character(code, mods)), Keystroke{})
          << "U+" << std::hex << static_cast<unsigned>(code) << " mods "
          << mods;
    }
  }
}

}  // namespace
}  // namespace kalendrix
