// The line editor's commands: what each key of the keyboard and each byte
// of redirected input does in a date line, and which bytes are plain
// characters that a run of input may take in one step.
#pragma once

#include <array>
#include <cstdint>

#include "platform/platform.hpp"

namespace kalendrix {

// What a key does; each key of the keyboard or byte of redirected input
// maps to one of these.
enum class EditCommand {
  kCharacter,
  kEnter,
  kBackspace,
  kDelete,
  kLeft,
  kRight,
  kHome,
  kEnd,
  kWordLeft,
  kWordRight,
  kEraseToEnd,
  kErase,
  kInsert,
  kTab,
  kKeyLabels,
  kNothing,  // a key without effect that still ends insert mode
  kBreak,
  kSilent,  // a key without effect and without bell
  kBell,
  kIgnore,
};

// The control codes that a text may hold are placed like any character;
// the others are commands, or refused.
constexpr EditCommand ByteCommand(std::uint8_t byte) {
  switch (byte) {
    case 0:
      return EditCommand::kIgnore;
    case 2:
      return EditCommand::kWordLeft;
    case 3:
      return EditCommand::kBreak;
    case 5:
      return EditCommand::kEraseToEnd;
    case 6:
      return EditCommand::kWordRight;
    case 7:
    case 12:
    case 30:
    case 31:
      return EditCommand::kBell;
    case 8:
      return EditCommand::kBackspace;
    case 9:
      return EditCommand::kTab;
    case 10:
      return EditCommand::kNothing;
    case 11:
      return EditCommand::kHome;
    case 13:
      return EditCommand::kEnter;
    case 14:
      return EditCommand::kEnd;
    case 18:
      return EditCommand::kInsert;
    case 20:
      return EditCommand::kKeyLabels;
    case 21:
    case 27:
      return EditCommand::kErase;
    case 28:
      return EditCommand::kRight;
    case 29:
      return EditCommand::kLeft;
    default:
      // 1, 4, 15, 16, 17, 19, 22 to 26, and 32 to 255.
      return EditCommand::kCharacter;
  }
}

// The command of a keystroke from the keyboard.
EditCommand KeyCommand(Keystroke key);

// IsPlainByte for every byte, looked up.
extern const std::array<bool, 256> kPlainBytes;

// A byte of redirected input that is placed as a character: 254 is
// refused, and every other byte from 32 on, and the control codes that a
// text may hold, are characters.
inline bool IsPlainByte(std::uint8_t byte) { return kPlainBytes[byte]; }

}  // namespace kalendrix
