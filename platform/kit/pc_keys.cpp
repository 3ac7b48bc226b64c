#include "platform/kit/pc_keys.hpp"

#include <array>
#include <cstddef>
#include <string_view>

#include "platform/kit/cp437.hpp"
#include "platform/scan_codes.hpp"

namespace kalendrix {
namespace {

constexpr unsigned kPcModifiers = kModShift | kModAlt | kModCtrl;

// A keystroke written the PC way round, scan code first.
constexpr Keystroke K(std::uint8_t scan, std::uint8_t character) {
  return Keystroke{character, scan};
}
// A table entry for a key the PC keyboard has no code for.
constexpr Keystroke kNone{};

// What the PC keyboard delivers for a key alone and with Shift, Ctrl or Alt.
struct PcCodes {
  Keystroke plain, shift, ctrl, alt;
};

using PcCodeTable = std::array<PcCodes, static_cast<std::size_t>(Key::kCount)>;

constexpr PcCodeTable MakePcCodes() {
  PcCodeTable codes{};
  auto set = [&codes](Key key, PcCodes pc) {
    codes[static_cast<std::size_t>(key)] = pc;
  };
  // Shift does not change the cursor keys' codes.
  auto cursor = [&set](Key key, std::uint8_t plain, std::uint8_t ctrl,
                       std::uint8_t alt) {
    set(key, {K(plain, 0), K(plain, 0), K(ctrl, 0), K(alt, 0)});
  };
  cursor(Key::kUp, kScanUp, kScanCtrlUp, kScanAltUp);
  cursor(Key::kDown, kScanDown, kScanCtrlDown, kScanAltDown);
  cursor(Key::kLeft, kScanLeft, kScanCtrlLeft, kScanAltLeft);
  cursor(Key::kRight, kScanRight, kScanCtrlRight, kScanAltRight);
  cursor(Key::kHome, kScanHome, kScanCtrlHome, kScanAltHome);
  cursor(Key::kEnd, kScanEnd, kScanCtrlEnd, kScanAltEnd);
  cursor(Key::kPageUp, kScanPageUp, kScanCtrlPageUp, kScanAltPageUp);
  cursor(Key::kPageDown, kScanPageDown, kScanCtrlPageDown, kScanAltPageDown);
  cursor(Key::kInsert, kScanInsert, kScanCtrlInsert, kScanAltInsert);
  cursor(Key::kDelete, kScanDelete, kScanCtrlDelete, kScanAltDelete);
  set(Key::kBegin, {K(kScanPadCenter, 0), K(kScanPadCenter, 0),
                    K(kScanCtrlPadCenter, 0), kNone});
  for (int i = 0; i < 10; ++i) {
    const auto n = static_cast<std::uint8_t>(i);
    set(KeyAfter(Key::kF1, i), {K(kScanF1 + n, 0), K(kScanShiftF1 + n, 0),
                                K(kScanCtrlF1 + n, 0), K(kScanAltF1 + n, 0)});
  }
  set(Key::kF11, {K(kScanF11, 0), K(kScanShiftF11, 0), K(kScanCtrlF11, 0),
                  K(kScanAltF11, 0)});
  set(Key::kF12, {K(kScanF12, 0), K(kScanShiftF12, 0), K(kScanCtrlF12, 0),
                  K(kScanAltF12, 0)});
  set(Key::kTab, {K(kScanTab, 0x09), K(kScanShiftTab, 0), K(kScanCtrlTab, 0),
                  K(kScanAltTab, 0)});
  set(Key::kEnter, {K(kScanEnter, 0x0D), K(kScanEnter, 0x0D),
                    K(kScanEnter, 0x0A), K(kScanEnter, 0)});
  set(Key::kBackspace, {K(kScanBackspace, 0x08), K(kScanBackspace, 0x08),
                        K(kScanBackspace, 0x7F), K(kScanBackspace, 0)});
  set(Key::kEscape, {K(kScanEscape, 0x1B), K(kScanEscape, 0x1B),
                     K(kScanEscape, 0x1B), K(kScanEscape, 0)});
  set(Key::kPadEnter, {K(kEnhancedMarker, 0x0D), K(kEnhancedMarker, 0x0D),
                       K(kEnhancedMarker, 0x0A), K(kScanAltPadEnter, 0)});
  set(Key::kPadStar, {K(kScanPadStar, '*'), K(kScanPadStar, '*'),
                      K(kScanCtrlPadStar, 0), K(kScanPadStar, 0)});
  set(Key::kPadPlus, {K(kScanPadPlus, '+'), K(kScanPadPlus, '+'),
                      K(kScanCtrlPadPlus, 0), K(kScanPadPlus, 0)});
  set(Key::kPadMinus, {K(kScanPadMinus, '-'), K(kScanPadMinus, '-'),
                       K(kScanCtrlPadMinus, 0), K(kScanPadMinus, 0)});
  set(Key::kPadSlash, {K(kEnhancedMarker, '/'), K(kEnhancedMarker, '/'),
                       K(kScanCtrlPadSlash, 0), K(kScanAltPadSlash, 0)});
  set(Key::kPadDot, {K(kScanDelete, '.'), K(kScanDelete, '.'), kNone, kNone});
  // The keypad digits with Num Lock on; Alt with them is the PC's way of
  // typing a code by number, which no back-end passes on.
  constexpr std::uint8_t kPadScans[10] = {
      kScanInsert,    kScanEnd,   kScanDown, kScanPageDown, kScanLeft,
      kScanPadCenter, kScanRight, kScanHome, kScanUp,       kScanPageUp};
  for (int i = 0; i < 10; ++i) {
    const auto digit = static_cast<std::uint8_t>('0' + i);
    set(KeyAfter(Key::kPad0, i),
        {K(kPadScans[i], digit), K(kPadScans[i], digit), kNone, kNone});
  }
  return codes;
}

constexpr PcCodeTable kPcCodes = MakePcCodes();

// The scan codes of the printable ASCII characters on the PC's US keyboard,
// and the character that Shift makes of each unshifted one.
struct AsciiTables {
  std::array<std::uint8_t, 128> scan{};
  std::array<std::uint8_t, 128> shifted{};
};

constexpr AsciiTables MakeAsciiTables() {
  AsciiTables tables{};
  for (int c = 0; c < 128; ++c) {
    tables.shifted[c] = static_cast<std::uint8_t>(c);
  }
  // Each row: the unshifted keys, their shifted characters, the first scan.
  struct Row {
    std::string_view plain, shift;
    std::uint8_t first_scan;
  };
  constexpr Row kRows[] = {
      {"1234567890-=", "!@#$%^&*()_+", kScanDigit1},
      {"qwertyuiop[]", "QWERTYUIOP{}", kScanQ},
      {"asdfghjkl;'`", "ASDFGHJKL:\"~", kScanA},
      {"\\zxcvbnm,./", "|ZXCVBNM<>?", kScanBackslash},
      {" ", " ", kScanSpace},
  };
  for (const Row& row : kRows) {
    for (std::size_t i = 0; i < row.plain.size(); ++i) {
      const auto scan = static_cast<std::uint8_t>(row.first_scan + i);
      const auto plain = static_cast<unsigned char>(row.plain[i]);
      const auto shift = static_cast<unsigned char>(row.shift[i]);
      tables.scan[plain] = scan;
      tables.scan[shift] = scan;
      tables.shifted[plain] = shift;
    }
  }
  return tables;
}

constexpr AsciiTables kAscii = MakeAsciiTables();

// Ctrl with a character that is not a letter.
std::optional<Keystroke> CtrlPunctuation(std::uint8_t character) {
  switch (character) {
    case '[':
    case '{':
      return K(kScanLeftBracket, 0x1B);
    case '\\':
    case '|':
      return K(kScanBackslash, 0x1C);
    case ']':
    case '}':
      return K(kScanRightBracket, 0x1D);
    case '6':
    case '^':
      return K(kScanDigit6, 0x1E);
    case '-':
    case '_':
      return K(kScanMinus, 0x1F);
    case '2':
    case '@':
      return K(kScanCtrl2, 0x00);
    case ' ':
      return K(kScanSpace, ' ');
    default:
      return std::nullopt;
  }
}

std::optional<Keystroke> CharacterKeystroke(char32_t code, unsigned mods) {
  if (code >= 0x80) {
    if (mods & (kModCtrl | kModAlt)) return std::nullopt;
    const std::optional<std::uint8_t> byte = UnicodeToCp437(code);
    // A glyph of a control code would act as that control key (the note
    // glyph as Enter, the arrow glyphs as Esc and the cursor keys), so such
    // characters are dropped like those the code page lacks.
    if (!byte || *byte < 0x20) return std::nullopt;
    return K(0, *byte);
  }
  if (code < 0x20 || code == 0x7F) return std::nullopt;
  auto character = static_cast<std::uint8_t>(code);
  const std::uint8_t scan = kAscii.scan[character];
  if (mods & kModCtrl) {
    if ((character | 0x20) >= 'a' && (character | 0x20) <= 'z') {
      return K(scan, character & 0x1F);
    }
    return CtrlPunctuation(character);
  }
  if (mods & kModAlt) {
    if (character == ' ') return K(kScanSpace, ' ');
    // The top row's digits, minus and equals have codes of their own.
    if (scan >= kScanDigit1 && scan <= kScanEquals) {
      return K(static_cast<std::uint8_t>(kScanAlt1 + (scan - kScanDigit1)), 0);
    }
    return K(scan, 0);
  }
  if (mods & kModShift) character = kAscii.shifted[character];
  return K(kAscii.scan[character], character);
}

}  // namespace

std::optional<Keystroke> PcKeystroke(const KeyEvent& event) {
  // The common case first: typed or pasted text.
  if (!event.named && event.mods == 0 && event.code >= 0x20 &&
      event.code < 0x7F) {
    const auto character = static_cast<std::uint8_t>(event.code);
    return K(kAscii.scan[character], character);
  }
  const unsigned mods = event.mods;
  if ((mods & ~kPcModifiers) != 0) return std::nullopt;
  if ((mods & kModAlt) && (mods & kModCtrl)) return std::nullopt;
  if (!event.named) return CharacterKeystroke(event.code, mods);
  const PcCodes& codes = kPcCodes[static_cast<std::size_t>(event.key)];
  Keystroke key = codes.plain;
  if (mods & kModAlt) {
    key = codes.alt;
  } else if (mods & kModCtrl) {
    key = codes.ctrl;
  } else if (mods & kModShift) {
    key = codes.shift;
  }
  if (key == kNone) return std::nullopt;
  return key;
}

}  // namespace kalendrix
