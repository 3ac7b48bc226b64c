#include "platform/terminal/terminal_traits.hpp"

#include <gtest/gtest.h>

#include <string>

namespace kalendrix {
namespace {

constexpr TerminalDescription kEverything{true, true, true, true};
constexpr TerminalDescription kEmacs{false, false, false, false};
// Like tmux's own and GNU screen's: no bce, no ech.
constexpr TerminalDescription kMultiplexer{false, false, true, true};

// What the screen renderer may rely on: bce, ech, cha and vpa, in turn.
std::string Drawing(const TerminalTraits& traits) {
  std::string flags;
  for (const bool flag :
       {traits.background_colour_erase, traits.erase_characters,
        traits.column_address, traits.row_address}) {
    flags += flag ? '1' : '0';
  }
  return flags;
}

TEST(TerminalTraitsTest, EraseAndAddressingOnlyWhereTheTerminalHasThem) {
  constexpr std::string_view kTmux = "/tmp/tmux-0/default,1,0";
  struct Case {
    TerminalEnvironment environment;
    std::optional<TerminalDescription> description;
    const char* drawing;
  };
  const Case cases[] = {
      {{.term = "xterm-256color"}, kEverything, "1111"},
      // The description decides where it is installed, a known name where
      // it is not; a terminal unknown and undescribed gets the cells.
      {{.term = "xterm-256color"}, std::nullopt, "1111"},
      {{.term = "vt220"},
       TerminalDescription{false, true, false, false},
       "0100"},
      {{.term = "some-terminal"}, std::nullopt, "0000"},
      // Emacs's term and ansi-term.
      {{.term = "eterm-color"}, kEmacs, "0000"},
      {{.term = "eterm-color"}, std::nullopt, "0000"},
      // tmux erases in the background colour whatever its description
      // says; GNU screen does not, inside tmux too.
      {{.term = "tmux-256color", .tmux = kTmux}, kMultiplexer, "1111"},
      {{.term = "screen-256color", .tmux = kTmux}, kMultiplexer, "1111"},
      {{.term = "screen"}, kMultiplexer, "0011"},
      {{.term = "screen", .tmux = kTmux, .sty = "1.name"},
       kMultiplexer,
       "0011"},
      {{.term = "screen.xterm-256color", .sty = "1.name"},
       std::nullopt,
       "0011"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.environment.term) +
                 " TMUX=" + std::string(c.environment.tmux) +
                 " STY=" + std::string(c.environment.sty) +
                 (c.description ? " described" : ""));
    EXPECT_EQ(Drawing(TraitsOf(c.environment, c.description)), c.drawing);
  }
}

// The requests the back-end sends and their undoing, per terminal: the
// bytes themselves are checked on a pseudo-terminal.
TEST(TerminalTraitsTest, RequestsOnlyWhereTheTerminalKnowsThem) {
  struct Case {
    TerminalEnvironment environment;
    bool cursor_colour;
    bool extended_keys;
    bool may_ask_cursor_style;
  };
  const Case cases[] = {
      {{.term = "xterm-256color"}, true, true, true},
      {{.term = "Eterm"}, false, false, true},
      {{.term = "eterm-color"}, false, false, false},
      {{.term = "rxvt-unicode-256color"}, false, true, true},
      {{.term = "st-256color"}, false, true, true},
      {{.term = "linux"}, false, false, false},
      {{.term = "xterm-kitty"}, true, false, true},
      {{.term = "tmux-256color", .tmux = "/tmp/tmux-0/default,1,0"},
       true,
       true,
       false},
      {{.term = "screen", .sty = "1.name"}, true, true, false},
      {{}, false, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.environment.term));
    const TerminalTraits traits = TraitsOf(c.environment, std::nullopt);
    EXPECT_EQ(traits.cursor_colour, c.cursor_colour);
    EXPECT_EQ(traits.extended_keys, c.extended_keys);
    EXPECT_EQ(traits.may_ask_cursor_style, c.may_ask_cursor_style);
  }
}

}  // namespace
}  // namespace kalendrix
