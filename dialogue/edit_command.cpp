#include "dialogue/edit_command.hpp"

#include "platform/scan_codes.hpp"

namespace kalendrix {
namespace {

bool InRange(std::uint8_t value, std::uint8_t low, std::uint8_t high) {
  return value >= low && value <= high;
}

}  // namespace

EditCommand KeyCommand(Keystroke key) {
  // The enhanced keyboard's separate cursor keys act as the keypad's.
  const bool extended =
      key.character == 0 || (key.character == kEnhancedMarker && key.scan != 0);
  if (!extended) {
    // From the keyboard 253 is refused, and 254 is an ordinary character.
    if (key.character == 253) return EditCommand::kIgnore;
    return ByteCommand(key.character);
  }
  const std::uint8_t scan = key.scan;
  switch (scan) {
    case 0:
      return EditCommand::kBreak;  // Ctrl-Break
    case kScanHome:
      return EditCommand::kHome;
    case kScanLeft:
      return EditCommand::kLeft;
    case kScanRight:
      return EditCommand::kRight;
    case kScanEnd:
      return EditCommand::kEnd;
    case kScanInsert:
      return EditCommand::kInsert;
    case kScanDelete:
      return EditCommand::kDelete;
    case kScanCtrlLeft:
      return EditCommand::kWordLeft;
    case kScanCtrlRight:
      return EditCommand::kWordRight;
    case kScanCtrlEnd:
      return EditCommand::kEraseToEnd;
    case kScanF11:
    case kScanF12:
      return EditCommand::kSilent;
    case kScanUp:
    case kScanDown:
    case kScanPageUp:
    case kScanPageDown:
    case kScanCtrlHome:
    case kScanCtrlPageUp:
    case kScanCtrlPageDown:
    case kScanShiftTab:
    case kScanCtrl2:
    case kScanCtrlPrintScreen:
      return EditCommand::kBell;
    default:
      break;
  }
  if (InRange(scan, kScanF1, kScanF10)) return EditCommand::kSilent;
  if (InRange(scan, kScanShiftF1, kScanAltF10) ||
      InRange(scan, kScanShiftF11, kScanAltF12) ||
      InRange(scan, kScanAlt1, kScanAltEquals) || IsLetterScanCode(scan)) {
    return EditCommand::kBell;
  }
  // Keypad 5, Alt with Enter, Esc or Backspace, and every key the table
  // does not know.
  return EditCommand::kIgnore;
}

const std::array<bool, 256> kPlainBytes = [] {
  std::array<bool, 256> plain{};
  for (int byte = 0; byte < 256; ++byte) {
    // 254 is refused; every other byte from 32 on is a character.
    plain[static_cast<std::size_t>(byte)] =
        byte != 254 &&
        (byte >= 32 || ByteCommand(static_cast<std::uint8_t>(byte)) ==
                           EditCommand::kCharacter);
  }
  return plain;
}();

}  // namespace kalendrix
