/*
 * Drives the whole conversation: it shows the title once, then repeats a round of two date
 * entries, a result and a one-key reply until the reply ends the program. The dates, the month
 * table and the computed figures live in one shared globals object, which Run fills and ShowResult
 * reads and extends. Output goes through the printer, while the screen is called directly for
 * mode, colours, clearing and the bell. Before each group of runtime calls the code records a call
 * site, so that a fatal report can name it.
 */
#include "console/dialogue.hpp"

#include <string_view>

#include "calendar/derived_figures.hpp"

namespace kalendrix {
namespace {

constexpr std::string_view kTitle = "      ***   KALENDRIX   ***";
constexpr std::string_view kCredit = "                  by Tessivar";
constexpr std::string_view kInstruction =
    "Enter Starting and Ending Dates as ( Month, Day, Year ) ...";
// Both date labels are padded to 17 characters, so the question marks after them line up.
constexpr std::string_view kStartLabel = "Starting Date :  ";
constexpr std::string_view kEndLabel = "Ending Date :    ";
constexpr std::string_view kDateSeparator = "/";
constexpr std::string_view kArrow = "   --->   ";
constexpr std::string_view kDatesTail = "   :";
constexpr std::string_view kTotalLabel = "Total Time =";
constexpr std::string_view kDaysLabel = "Days =";
constexpr std::string_view kYearsLabel = "Years =";
constexpr std::string_view kHoursLabel = "Hours";
constexpr std::string_view kHint1 =
    "To determine the day of the week of the starting date,";
constexpr std::string_view kHint2 =
    "start with the day of the week of the ending date,";
constexpr std::string_view kHint3 = "and count forward";
constexpr std::string_view kHint4 = "days of the week.";
constexpr std::string_view kReplyPrompt = "(N)ext  or  (E)xit  ?";
constexpr std::string_view kRefusal = "N OR E ONLY !   Select again ...";

// The fatal report names the calling point of the main routine as the
// segment of its code and the offset of the call.
constexpr std::uint16_t kMainCodeSegment = 0x0A4C;
namespace site {
constexpr std::uint16_t kSelectTextMode = 0x0031;
constexpr std::uint16_t kSetColours = 0x0042;
constexpr std::uint16_t kFirstClear = 0x004F;
constexpr std::uint16_t kTitleBlock = 0x005C;
constexpr std::uint16_t kSetViewport = 0x0114;
// This name also belongs to a label text above; the namespace keeps offset and text apart, as it
// does for the other shared names.
constexpr std::uint16_t kStartLabel = 0x0127;
constexpr std::uint16_t kReadStart = 0x0145;
constexpr std::uint16_t kBetweenEntries = 0x0163;
constexpr std::uint16_t kEndLabel = 0x0170;
constexpr std::uint16_t kReadEnd = 0x018E;
constexpr std::uint16_t kAfterEntries = 0x01AC;
constexpr std::uint16_t kClearResult = 0x01C6;
constexpr std::uint16_t kResultLines = 0x01E9;
constexpr std::uint16_t kReplyPrompt = 0x03A7;
constexpr std::uint16_t kWaitReply = 0x03D5;
constexpr std::uint16_t kClearForNext = 0x03F0;
constexpr std::uint16_t kBell = 0x0421;
constexpr std::uint16_t kClearAfterRefusal = 0x0426;
constexpr std::uint16_t kRefusal = 0x0433;
}  // namespace site

// The prompt is empty because Run prints the label itself. A refused line is therefore asked again
// with the question mark alone, without the label.
const EntryRequest kDateRequest{"", true, true};

}  // namespace

Dialogue::Dialogue(TextScreen& screen, Printer& printer, DateEntry& entry,
                   KeyReply& reply, RunFrame& frame)
    : screen_(screen),
      printer_(printer),
      entry_(entry),
      reply_(reply),
      frame_(frame) {}

// Must run before the calls it describes, since the recorded site stays in force until the next
// one. One site may cover many prints, as the result lines do.
void Dialogue::At(std::uint16_t offset) {
  frame_.SetCallSite({kMainCodeSegment, offset});
}

// Needs a filled month table and both dates in the globals.
void Dialogue::ShowResult() {
  using enum PrintSeparator;
  DialogueGlobals& g = globals_;

  At(site::kClearResult);
  screen_.ClearScreen(2);
  g.elapsed_days = CountElapsedDays(g.month_lengths, g.start, g.end);

  At(site::kResultLines);
  // An empty text followed by a zone step prints only blanks, which indents the line to the second
  // print zone.
  printer_.PrintText("", NextZone);
  // Numbers bring their own sign position and trailing space, so month 1, day 2, year 1990 appear
  // as " 1 / 2 / 1990 ".
  printer_.PrintLong(g.start.month, Adjoin);
  printer_.PrintText(kDateSeparator, Adjoin);
  printer_.PrintLong(g.start.day, Adjoin);
  printer_.PrintText(kDateSeparator, Adjoin);
  printer_.PrintLong(g.start.year, Adjoin);
  printer_.PrintText(kArrow, Adjoin);
  printer_.PrintLong(g.end.month, Adjoin);
  printer_.PrintText(kDateSeparator, Adjoin);
  printer_.PrintLong(g.end.day, Adjoin);
  printer_.PrintText(kDateSeparator, Adjoin);
  printer_.PrintLong(g.end.year, Adjoin);
  printer_.PrintText(kDatesTail, EndLine);
  printer_.PrintText("", EndLine);

  printer_.PrintText("", NextZone);
  printer_.PrintText(kTotalLabel, Adjoin);
  printer_.PrintLong(g.elapsed_days, Adjoin);
  printer_.PrintText(kDaysLabel, Adjoin);
  // For 365 days the years figure is floor(999.315 + 0.5) / 1000 = 0.999, and the hours are 8760.
  printer_.PrintDouble(YearsFigure(g.elapsed_days), Adjoin);
  printer_.PrintText(kYearsLabel, Adjoin);
  printer_.PrintLong(HoursFigure(g.elapsed_days), Adjoin);
  printer_.PrintText(kHoursLabel, EndLine);

  g.week_quotient = ComputeWeekQuotient(g.elapsed_days);
  printer_.PrintText("", EndLine);
  printer_.PrintText("", EndLine);
  printer_.PrintText("", NextZone);
  printer_.PrintText(kHint1, EndLine);
  printer_.PrintText("", NextZone);
  printer_.PrintText(kHint2, EndLine);
  printer_.PrintText("", NextZone);
  printer_.PrintText(kHint3, Adjoin);
  // With 10 days the quotient is about 1.4286, the fraction left 0.5714, and the count 4: a
  // Thursday ending date leads to a Monday start. Whole weeks give 7, not 0.
  printer_.PrintSingle(WeekdayCount(g.week_quotient), Adjoin);
  printer_.PrintText(kHint4, EndLine);
}

void Dialogue::Run() {
  using enum PrintSeparator;
  DialogueGlobals& g = globals_;

  FillMonthLengths(g.month_lengths);
  At(site::kSelectTextMode);
  screen_.SelectTextMode(0);
  At(site::kSetColours);
  screen_.SetColours(15, 1, 0);
  At(site::kFirstClear);
  screen_.ClearScreen();

  At(site::kTitleBlock);
  printer_.PrintText("", EndLine);
  printer_.PrintText("", EndLine);
  printer_.PrintText("", NextZone);
  printer_.PrintText(kTitle, EndLine);
  printer_.PrintText("", EndLine);
  printer_.PrintText("", NextZone);
  printer_.PrintText(kCredit, EndLine);
  printer_.PrintText("", EndLine);
  printer_.PrintText("", EndLine);
  printer_.PrintText("", NextZone);
  printer_.PrintText(kInstruction, EndLine);

  At(site::kSetViewport);
  screen_.SetTextViewport(12, 24);

  for (;;) {
    At(site::kStartLabel);
    printer_.PrintText("", NextZone);
    printer_.PrintText(kStartLabel, Adjoin);
    At(site::kReadStart);
    // The three fields are assigned together once a line converts, so a refused line leaves them
    // unchanged.
    entry_.ReadEntry(kDateRequest, g.start.month, g.start.day, g.start.year);
    At(site::kBetweenEntries);
    printer_.PrintText("", EndLine);
    At(site::kEndLabel);
    printer_.PrintText("", NextZone);
    printer_.PrintText(kEndLabel, Adjoin);
    At(site::kReadEnd);
    entry_.ReadEntry(kDateRequest, g.end.month, g.end.day, g.end.year);
    At(site::kAfterEntries);
    printer_.PrintText("", EndLine);
    printer_.PrintText("", EndLine);

    ShowResult();

    // Repeats only the question. After a refusal the result has been cleared and is not printed
    // again.
    for (;;) {
      At(site::kReplyPrompt);
      printer_.PrintText("", EndLine);
      printer_.PrintText("", EndLine);
      printer_.PrintText("", NextZone);
      printer_.PrintText(kReplyPrompt, EndLine);
      At(site::kWaitReply);
      const ReplyChoice choice = reply_.WaitReplyKey();
      if (choice == ReplyChoice::Next) {
        At(site::kClearForNext);
        screen_.ClearScreen(2);
        break;
      }
      // Relies on EndProgram not returning; otherwise control would fall into the refusal below.
      if (choice == ReplyChoice::Exit) frame_.EndProgram();
      At(site::kBell);
      screen_.SoundBell();
      At(site::kClearAfterRefusal);
      // Clearing has to precede the refusal text, or it would wipe it out before the prompt
      // returns.
      screen_.ClearScreen(2);
      At(site::kRefusal);
      printer_.PrintText("", NextZone);
      printer_.PrintText(kRefusal, EndLine);
    }
  }
}

}  // namespace kalendrix
