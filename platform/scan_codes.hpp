// The scan codes of the PC keyboard, as the BIOS delivers them with a
// keystroke: one table for the back-ends that make keystrokes and for the
// console code that acts on them. Codes above 0x84 exist only on the
// enhanced keyboard.
#pragma once

#include <cstdint>

namespace kalendrix {

// The enhanced keyboard's separate keys (the grey cursor block, keypad
// Enter and slash) carry one of these as their character code, or as their
// scan code where the keypad's own scan code would be ambiguous.
inline constexpr std::uint8_t kEnhancedMarker = 0xE0;
inline constexpr std::uint8_t kEnhancedMarkerAlt = 0xF0;

// --- The keys alone, by their place on the keyboard.
inline constexpr std::uint8_t kScanEscape = 0x01;
inline constexpr std::uint8_t kScanDigit1 = 0x02;  // to 0 at 0x0B
inline constexpr std::uint8_t kScanCtrl2 = 0x03;   // Ctrl-2: the 2 key
inline constexpr std::uint8_t kScanDigit6 = 0x07;
inline constexpr std::uint8_t kScanMinus = 0x0C;
inline constexpr std::uint8_t kScanEquals = 0x0D;
inline constexpr std::uint8_t kScanBackspace = 0x0E;
inline constexpr std::uint8_t kScanTab = 0x0F;
inline constexpr std::uint8_t kScanShiftTab = 0x0F;
inline constexpr std::uint8_t kScanQ = 0x10;  // the row Q to P
inline constexpr std::uint8_t kScanP = 0x19;
inline constexpr std::uint8_t kScanLeftBracket = 0x1A;
inline constexpr std::uint8_t kScanRightBracket = 0x1B;
inline constexpr std::uint8_t kScanEnter = 0x1C;
inline constexpr std::uint8_t kScanA = 0x1E;  // the row A to L
inline constexpr std::uint8_t kScanL = 0x26;
inline constexpr std::uint8_t kScanBackslash = 0x2B;
inline constexpr std::uint8_t kScanZ = 0x2C;  // the row Z to M
inline constexpr std::uint8_t kScanM = 0x32;
inline constexpr std::uint8_t kScanPadStar = 0x37;
inline constexpr std::uint8_t kScanSpace = 0x39;
inline constexpr std::uint8_t kScanF1 = 0x3B;  // to F10 at 0x44
inline constexpr std::uint8_t kScanF10 = 0x44;
inline constexpr std::uint8_t kScanHome = 0x47;
inline constexpr std::uint8_t kScanUp = 0x48;
inline constexpr std::uint8_t kScanPageUp = 0x49;
inline constexpr std::uint8_t kScanPadMinus = 0x4A;
inline constexpr std::uint8_t kScanLeft = 0x4B;
inline constexpr std::uint8_t kScanPadCenter = 0x4C;  // keypad 5
inline constexpr std::uint8_t kScanRight = 0x4D;
inline constexpr std::uint8_t kScanPadPlus = 0x4E;
inline constexpr std::uint8_t kScanEnd = 0x4F;
inline constexpr std::uint8_t kScanDown = 0x50;
inline constexpr std::uint8_t kScanPageDown = 0x51;
inline constexpr std::uint8_t kScanInsert = 0x52;
inline constexpr std::uint8_t kScanDelete = 0x53;

// --- Codes of their own for keys with a modifier.
inline constexpr std::uint8_t kScanShiftF1 = 0x54;  // to Shift-F10 at 0x5D
inline constexpr std::uint8_t kScanCtrlF1 = 0x5E;   // to Ctrl-F10 at 0x67
inline constexpr std::uint8_t kScanAltF1 = 0x68;    // to Alt-F10 at 0x71
inline constexpr std::uint8_t kScanAltF10 = 0x71;
inline constexpr std::uint8_t kScanCtrlPrintScreen = 0x72;
inline constexpr std::uint8_t kScanCtrlLeft = 0x73;
inline constexpr std::uint8_t kScanCtrlRight = 0x74;
inline constexpr std::uint8_t kScanCtrlEnd = 0x75;
inline constexpr std::uint8_t kScanCtrlPageDown = 0x76;
inline constexpr std::uint8_t kScanCtrlHome = 0x77;
inline constexpr std::uint8_t kScanAlt1 = 0x78;  // the top row, Alt-1 to Alt-=
inline constexpr std::uint8_t kScanAltEquals = 0x83;
inline constexpr std::uint8_t kScanCtrlPageUp = 0x84;
inline constexpr std::uint8_t kScanF11 = 0x85;
inline constexpr std::uint8_t kScanF12 = 0x86;
inline constexpr std::uint8_t kScanShiftF11 = 0x87;
inline constexpr std::uint8_t kScanShiftF12 = 0x88;
inline constexpr std::uint8_t kScanCtrlF11 = 0x89;
inline constexpr std::uint8_t kScanCtrlF12 = 0x8A;
inline constexpr std::uint8_t kScanAltF11 = 0x8B;
inline constexpr std::uint8_t kScanAltF12 = 0x8C;
inline constexpr std::uint8_t kScanCtrlUp = 0x8D;
inline constexpr std::uint8_t kScanCtrlPadMinus = 0x8E;
inline constexpr std::uint8_t kScanCtrlPadCenter = 0x8F;
inline constexpr std::uint8_t kScanCtrlPadPlus = 0x90;
inline constexpr std::uint8_t kScanCtrlDown = 0x91;
inline constexpr std::uint8_t kScanCtrlInsert = 0x92;
inline constexpr std::uint8_t kScanCtrlDelete = 0x93;
inline constexpr std::uint8_t kScanCtrlTab = 0x94;
inline constexpr std::uint8_t kScanCtrlPadSlash = 0x95;
inline constexpr std::uint8_t kScanCtrlPadStar = 0x96;
inline constexpr std::uint8_t kScanAltHome = 0x97;
inline constexpr std::uint8_t kScanAltUp = 0x98;
inline constexpr std::uint8_t kScanAltPageUp = 0x99;
inline constexpr std::uint8_t kScanAltLeft = 0x9B;
inline constexpr std::uint8_t kScanAltRight = 0x9D;
inline constexpr std::uint8_t kScanAltEnd = 0x9F;
inline constexpr std::uint8_t kScanAltDown = 0xA0;
inline constexpr std::uint8_t kScanAltPageDown = 0xA1;
inline constexpr std::uint8_t kScanAltInsert = 0xA2;
inline constexpr std::uint8_t kScanAltDelete = 0xA3;
inline constexpr std::uint8_t kScanAltPadSlash = 0xA4;
inline constexpr std::uint8_t kScanAltTab = 0xA5;
inline constexpr std::uint8_t kScanAltPadEnter = 0xA6;

// The scan code of a letter key: Alt with a letter delivers it alone.
constexpr bool IsLetterScanCode(std::uint8_t scan) {
  return (scan >= kScanQ && scan <= kScanP) ||
         (scan >= kScanA && scan <= kScanL) ||
         (scan >= kScanZ && scan <= kScanM);
}

}  // namespace kalendrix
