// What the terminal is, and so which of the sequences the back-end sends
// it may rely on: decided from the names the environment gives (TERM, and
// TMUX and STY, which the multiplexers set and pass on to what runs inside
// them), from variables that a few terminals set, and from the terminal's
// installed description. Where none of them vouches for a capability, the
// back-end does without it: it writes the cells themselves.
#pragma once

#include <optional>
#include <string_view>

#include "platform/terminal/terminal_description.hpp"

namespace kalendrix {

// The environment's variables that tell the terminal.
struct TerminalEnvironment {
  std::string_view term = {};
  std::string_view tmux = {};           // set by tmux, inherited inside it
  std::string_view sty = {};            // set by GNU screen, the same
  std::string_view xterm_version = {};  // set by xterm
  std::string_view kitty_window_id = {};
  std::string_view mlterm = {};
  // set by rxvt, Eterm and the terminals of Konsole's widget (qterminal)
  std::string_view colorfgbg = {};
};

struct TerminalTraits {
  // Erasing fills the cells with the current background colour, so blanks
  // may be drawn with EL and ED; with ECH too where `erase_characters`.
  bool background_colour_erase = false;
  bool erase_characters = false;
  // Eight colours: bright text is drawn in bold (Eterm).
  bool bright_by_bold = false;
  // The moves to a column (CHA) and to a row (VPA) of the cursor's line.
  bool column_address = false;
  bool row_address = false;
  // The Linux console: its own cursor shape sequence, no extended keys.
  bool linux_console = false;
  // The cursor colour can be set (OSC 12) and given back (OSC 112).
  bool cursor_colour = false;
  // DECSCUSR 0 is a blinking block there, where the terminal's own cursor
  // is steady: the own cursor is given back as DECSCUSR 2.
  bool steady_block_own_cursor = false;
  // The terminal knows the request for extended keys (CSI > 4 ; 1 m), or
  // ignores it; a terminal that takes it for an SGR is not sent it.
  bool extended_keys = false;
  // st: the keys' application forms are asked for with the extended keys.
  bool keypad_transmit = false;
  // The terminal may be asked for its cursor's shape: it answers, or
  // ignores the question without showing anything of it.
  bool may_ask_cursor_style = false;
  bool operator==(const TerminalTraits&) const = default;
};

// The traits of the terminal of `environment`, whose installed description
// is `description` (none when not installed).
TerminalTraits TraitsOf(const TerminalEnvironment& environment,
                        const std::optional<TerminalDescription>& description);

}  // namespace kalendrix
