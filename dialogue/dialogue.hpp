// The main routine: the title block, then computation after computation of
// two date entries, the day count, the result lines and the reply key.
#pragma once

#include <cstdint>

#include "calendar/day_count.hpp"
#include "calendar/month_table.hpp"
#include "dialogue/entry.hpp"
#include "dialogue/key_reply.hpp"
#include "platform/platform.hpp"
#include "runtime/run_frame.hpp"
#include "screen/print.hpp"
#include "screen/text_screen.hpp"

namespace kalendrix {

// The least screen on which every screen of the dialogue shows unwrapped,
// measured by running it in tmux panes of one size after another: the
// title, the prompts, the widest results (1,1,1 to 12,31,9999 and back,
// whose "Total Time" lines end in column 73, as does the prompt line
// "Enter Starting and Ending Dates ..."), the refusal "N OR E ONLY !", a
// Redo from start and the key-label line of Ctrl-T. At 72 columns the
// prompt line wraps; at 23 rows the dialogue ends at once in an Illegal
// function call. The process entries hand it to the back-ends.
inline constexpr ScreenRoom kDialogueRoom{.columns = 73, .rows = 24};

// The values the main routine keeps for the whole run; each computation
// overwrites them.
struct DialogueGlobals {
  MonthLengths month_lengths{};
  CalendarDate start;
  CalendarDate end;
  std::int32_t elapsed_days = 0;
  float week_quotient = 0;
};

class Dialogue {
 public:
  Dialogue(TextScreen& screen, Printer& printer, DateEntry& entry,
           KeyReply& reply, RunFrame& frame);

  // Never returns: the run ends inside EndProgram or another end.
  [[noreturn]] void Run();

  const DialogueGlobals& globals() const { return globals_; }

 private:
  void At(std::uint16_t offset);
  // One computation: the two dates, the result and the reply, up to the
  // reply Next. Kept out of line: the compiler takes what runs once, as Run
  // does, for cold code and compiles what it inlines there for size.
  [[gnu::noinline]] void RunComputation();
  void ShowResult();

  TextScreen& screen_;
  Printer& printer_;
  DateEntry& entry_;
  KeyReply& reply_;
  RunFrame& frame_;
  DialogueGlobals globals_;
  // The month table with its running sums, once it is filled.
  MonthSums months_;
};

}  // namespace kalendrix
