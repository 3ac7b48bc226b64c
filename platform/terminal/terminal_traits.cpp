#include "platform/terminal/terminal_traits.hpp"

#include <array>

namespace kalendrix {
namespace {

enum class Multiplexer { kNone, kTmux, kScreen };

// tmux names itself "tmux" or "screen"; GNU screen "screen". Each sets its
// own variable, which what runs inside it inherits: with a "screen" TERM,
// STY tells GNU screen (inside tmux too, whose TMUX it inherits). Where
// both could be the inner one, it is taken for GNU screen, which needs
// nothing it may lack.
Multiplexer MultiplexerOf(const TerminalEnvironment& environment) {
  const std::string_view term = environment.term;
  if (term.starts_with("tmux")) return Multiplexer::kTmux;
  if (!term.starts_with("screen")) return Multiplexer::kNone;
  if (environment.sty.empty() && !environment.tmux.empty()) {
    return Multiplexer::kTmux;
  }
  return Multiplexer::kScreen;
}

bool IsSt(std::string_view term) {
  return term == "st" || term.starts_with("st-");
}

// X's Eterm, which reads private-parameter SGR as plain SGR, and Emacs's
// terminals (M-x term, ansi-term), which know little beyond cursor moves
// and colours.
bool IsEterm(std::string_view term) { return term.starts_with("Eterm"); }
bool IsEmacsTerm(std::string_view term) { return term.starts_with("eterm"); }

bool IsMlterm(const TerminalEnvironment& environment) {
  return environment.term.starts_with("mlterm") ||
         (!environment.mlterm.empty() && environment.tmux.empty() &&
          environment.sty.empty());
}

bool IsKitty(const TerminalEnvironment& environment) {
  if (environment.term == "xterm-kitty") return true;
  // kitty sets KITTY_WINDOW_ID in its windows, also where TERM was changed;
  // tmux and GNU screen inherit it, but they are then the terminal.
  return !environment.kitty_window_id.empty() && environment.tmux.empty() &&
         environment.sty.empty();
}

// Terminals known to erase in the background colour and to know ECH, CHA
// and VPA, for where their description is not installed.
bool IsKnownFull(std::string_view term) {
  static constexpr std::array<std::string_view, 9> kFamilies = {
      "xterm",  "rxvt",  "Eterm",   "alacritty", "foot",
      "mlterm", "linux", "konsole", "vte"};
  for (const std::string_view family : kFamilies) {
    if (term.starts_with(family)) return true;
  }
  return IsSt(term);
}

}  // namespace

TerminalTraits TraitsOf(const TerminalEnvironment& environment,
                        const std::optional<TerminalDescription>& description) {
  const std::string_view term = environment.term;
  const Multiplexer multiplexer = MultiplexerOf(environment);
  TerminalTraits traits;
  switch (multiplexer) {
    case Multiplexer::kTmux:
      // tmux erases in the background colour, though its descriptions do
      // not say so.
      traits.background_colour_erase = true;
      traits.erase_characters = true;
      traits.column_address = true;
      traits.row_address = true;
      break;
    case Multiplexer::kScreen:
      // GNU screen erases in the default colours.
      traits.column_address = true;
      traits.row_address = true;
      break;
    case Multiplexer::kNone:
      if (description) {
        traits.background_colour_erase = description->background_colour_erase;
        traits.erase_characters = description->erase_characters;
        traits.column_address = description->column_address;
        traits.row_address = description->row_address;
      } else if (IsKnownFull(term)) {
        traits.background_colour_erase = true;
        traits.erase_characters = true;
        traits.column_address = true;
        traits.row_address = true;
      }
      break;
  }
  traits.linux_console = term == "linux";
  traits.bright_by_bold = IsEterm(term);
  const bool st = IsSt(term);
  const bool mlterm = IsMlterm(environment);
  // xterm, VTE's terminals, alacritty and kitty take OSC 12 and OSC 112,
  // and tmux keeps or drops them as its own terminal can. rxvt and Eterm
  // set the colour but know no OSC 112 to give their own back, nor does
  // st; mlterm ignores OSC 12, and the Linux console and Emacs know
  // neither; nor is anything sent to a terminal that says nothing of
  // itself.
  traits.cursor_colour = !term.empty() && term != "dumb" &&
                         !traits.linux_console && !term.starts_with("rxvt") &&
                         !IsEterm(term) && !IsEmacsTerm(term) && !st && !mlterm;
  // xterm, rxvt, st, mlterm and the terminals of Konsole's widget
  // (qterminal) take DECSCUSR 0 as a blinking block, where they start with
  // a steady one. xterm names itself in XTERM_VERSION, rxvt and Konsole's
  // widget set COLORFGBG; GNU screen inherits them and passes the shapes
  // through to its terminal, while tmux keeps the outer terminal's cursor
  // itself.
  traits.steady_block_own_cursor =
      environment.tmux.empty() &&
      (!environment.xterm_version.empty() || !environment.colorfgbg.empty() ||
       term.starts_with("rxvt") || st || mlterm);
  // The Linux console has no extended keys, and older ones would take the
  // request for colours; so do Eterm and Emacs. kitty has a keyboard
  // protocol of its own and reports the request as an error.
  traits.extended_keys = !traits.linux_console && !IsKitty(environment) &&
                         !IsEterm(term) && !IsEmacsTerm(term);
  // st sends forms for Insert, Delete and Ctrl-End that no key shares only
  // with keypad-transmit on.
  traits.keypad_transmit = st;
  // The Linux console takes ESC P for a palette change, and Emacs knows no
  // such question. tmux cannot answer it; GNU screen passes it on to its
  // own terminal in the middle of what it draws, which a tmux around it
  // takes for part of the question.
  traits.may_ask_cursor_style = !term.empty() && term != "dumb" &&
                                !traits.linux_console && !IsEmacsTerm(term) &&
                                multiplexer == Multiplexer::kNone;
  return traits;
}

}  // namespace kalendrix
