// The console's key records as key events: the virtual key, the character
// that the keyboard layout made and the control-key state of a record from
// ReadConsoleInputW become the key event that the shared PC key map turns
// into a keystroke.
#pragma once

#include <windows.h>

#include <optional>

#include "platform/kit/key_event.hpp"

namespace kalendrix {

// Nothing for a record that is no keystroke: a key released (except Alt
// after a code typed on the keypad, which then delivers its character), a
// modifier key alone, a keypad key typed with Alt to build a code, a dead
// key, and a key without a character or a name.
std::optional<KeyEvent> KeyEventOfRecord(const KEY_EVENT_RECORD& record);

// Ctrl-Break pressed, where the console hands it on as a key record (Wine's
// console does) rather than only as its signal: the PC's break keystroke,
// which has no key event.
bool IsBreakRecord(const KEY_EVENT_RECORD& record);

}  // namespace kalendrix
