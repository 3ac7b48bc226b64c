// The terminal's description in the terminfo database, where one is
// installed: of its capabilities, those the screen renderer may rely on.
// The compiled entries are read directly (both the 16-bit and the 32-bit
// number formats), from the directories the terminfo library searches.
#pragma once

#include <optional>
#include <string_view>

namespace kalendrix {

struct TerminalDescription {
  // bce: erasing fills cells with the current background colour.
  bool background_colour_erase = false;
  // ech: erases a number of characters (CSI n X).
  bool erase_characters = false;
  // hpa and vpa: moves to a column or row of the cursor's line (CSI n G,
  // CSI n d).
  bool column_address = false;
  bool row_address = false;
  bool operator==(const TerminalDescription&) const = default;
};

// The description in a compiled terminfo entry; none when the bytes are no
// such entry.
std::optional<TerminalDescription> ParseTerminalDescription(
    std::string_view entry);

// Where the entry of a terminal is looked for: the environment's TERMINFO,
// HOME and TERMINFO_DIRS, each empty when unset.
struct TerminfoPlaces {
  std::string_view terminfo;
  std::string_view home;
  std::string_view terminfo_dirs;
};

// The description of the terminal `name` (TERM) from the first directory
// that holds its entry: TERMINFO, ~/.terminfo, those of TERMINFO_DIRS (an
// empty one standing for the system's), then the system's own. None when
// no entry is found or the name could not be one.
std::optional<TerminalDescription> FindTerminalDescription(
    std::string_view name, const TerminfoPlaces& places);

}  // namespace kalendrix
