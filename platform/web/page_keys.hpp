// The keys of a web page as the program's key events: the browser names a
// key by its KeyboardEvent `key` (what the key means on the user's layout)
// and `code` (where it sits on the keyboard); the page hands both names and
// the modifiers over as they are, and this is the one place that makes key
// events of them. The PC key map (platform/kit/pc_keys) then gives the
// keystrokes, as for every other back-end.
#pragma once

#include <optional>
#include <string_view>

#include "platform/kit/key_event.hpp"

namespace kalendrix {

// The modifier bits the page sends: kModShift, kModAlt and kModCtrl as in
// key events, and Meta (the Windows or Command key), which the PC lacks.
inline constexpr unsigned kPageModMeta = 8;

// The key event of a keydown; nothing for keys that the program has no use
// for (modifier keys alone, dead keys, keys without a PC counterpart), which
// the page then leaves to the browser.
std::optional<KeyEvent> PageKeyEvent(std::string_view key,
                                     std::string_view code, unsigned mods);

// A character of pasted text, as if typed: a line end as Enter (CR LF as
// one), a tab as Tab, other control characters dropped. `previous` is the
// character before it in the text (0 for the first).
std::optional<KeyEvent> PastedKeyEvent(char32_t character, char32_t previous);

}  // namespace kalendrix
