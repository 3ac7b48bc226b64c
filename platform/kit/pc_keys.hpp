// The PC keyboard's keystroke for a key event: the (character code, scan
// code) pair that the BIOS delivers for the key with its modifiers on the
// US layout. Shared by every back-end, whatever its own input looks like.
#pragma once

#include <optional>

#include "platform/kit/key_event.hpp"
#include "platform/platform.hpp"

namespace kalendrix {

// Nothing when the PC keyboard has no code for the key: Ctrl with Alt,
// modifiers the PC lacks, control characters given as characters, and
// characters that code page 437 lacks or shows only as glyphs of controls.
// With several modifiers the PC's order holds: Alt before Ctrl before Shift.
std::optional<Keystroke> PcKeystroke(const KeyEvent& event);

}  // namespace kalendrix
