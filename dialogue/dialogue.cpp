/*
 * Sets up the month table and the screen once, prints the title block, then repeats one
 * computation after another. Each computation reads two dates into globals_, derives the figures
 * from them, prints the result and waits for a reply key. The texts are constant templates whose
 * number slots are filled at the Print call. Ahead of each group of screen, print or input calls,
 * At stores a call site in the run frame, so a new step needs its At first.
 */
#include "dialogue/dialogue.hpp"

#include <string_view>

#include "calendar/derived_figures.hpp"

namespace kalendrix {
namespace {

constexpr std::string_view kTitle = "      ***   KALENDRIX   ***";
constexpr std::string_view kCredit = "                  by Tessivar";
constexpr std::string_view kInstruction =
    "Enter Starting and Ending Dates as ( Month, Day, Year ) ...";
constexpr std::string_view kStartLabel = "Starting Date :  ";
// Padded to the 17 characters of kStartLabel: both labels begin in column 15, so the "? " of
// either entry begins in column 32.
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

// The print statements: their texts, with slots for the numbers of the
// result.
using enum PrintSeparator;
constexpr PrintTemplate kTitleBlock{
    {"", EndLine}, {"", EndLine},  {"", NextZone},         {kTitle, EndLine},
    {"", EndLine}, {"", NextZone}, {kCredit, EndLine},     {"", EndLine},
    {"", EndLine}, {"", NextZone}, {kInstruction, EndLine}};
constexpr PrintTemplate kStartPrompt{{"", NextZone}, {kStartLabel, Adjoin}};
constexpr PrintTemplate kEndPrompt{{"", NextZone}, {kEndLabel, Adjoin}};
constexpr PrintTemplate kLineEnd{{"", EndLine}};
constexpr PrintTemplate kTwoLineEnds{{"", EndLine}, {"", EndLine}};
// The result: the dates, the totals and the weekday hint.
constexpr PrintTemplate kDatesLine{
    {"", NextZone},        {kNumberSlot, Adjoin},    {kDateSeparator, Adjoin},
    {kNumberSlot, Adjoin}, {kDateSeparator, Adjoin}, {kNumberSlot, Adjoin},
    {kArrow, Adjoin},      {kNumberSlot, Adjoin},    {kDateSeparator, Adjoin},
    {kNumberSlot, Adjoin}, {kDateSeparator, Adjoin}, {kNumberSlot, Adjoin},
    {kDatesTail, EndLine}};
// The slots take the arguments of Print in order: days, years, hours. The leading EndLine leaves a
// blank line, since kDatesLine has already ended its own.
constexpr PrintTemplate kTotalsLine{
    {"", EndLine},         {"", NextZone},        {kTotalLabel, Adjoin},
    {kNumberSlot, Adjoin}, {kDaysLabel, Adjoin},  {kNumberSlot, Adjoin},
    {kYearsLabel, Adjoin}, {kNumberSlot, Adjoin}, {kHoursLabel, EndLine}};
constexpr PrintTemplate kHintLines{
    {"", EndLine},         {"", EndLine},     {"", NextZone}, {kHint1, EndLine},
    {"", NextZone},        {kHint2, EndLine}, {"", NextZone}, {kHint3, Adjoin},
    {kNumberSlot, Adjoin}, {kHint4, EndLine}};
constexpr PrintTemplate kReplyLines{
    {"", EndLine}, {"", EndLine}, {"", NextZone}, {kReplyPrompt, EndLine}};
constexpr PrintTemplate kRefusalLine{{"", NextZone}, {kRefusal, EndLine}};

// The fatal report names the calling point of the main routine as the
// segment of its code and the offset of the call.
constexpr std::uint16_t kMainCodeSegment = 0x0A4C;
namespace site {
// Some names here repeat those of templates and texts above, such as kTitleBlock and kReplyPrompt,
// so the site:: prefix decides which one is meant.
constexpr std::uint16_t kSelectTextMode = 0x0031;
constexpr std::uint16_t kSetColours = 0x0042;
constexpr std::uint16_t kFirstClear = 0x004F;
constexpr std::uint16_t kTitleBlock = 0x005C;
constexpr std::uint16_t kSetViewport = 0x0114;
constexpr std::uint16_t kReadStart = 0x0145;
constexpr std::uint16_t kBetweenEntries = 0x0163;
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

}  // namespace

Dialogue::Dialogue(TextScreen& screen, Printer& printer, DateEntry& entry,
                   KeyReply& reply, RunFrame& frame)
    : screen_(screen),
      printer_(printer),
      entry_(entry),
      reply_(reply),
      frame_(frame) {}

// The site stays in force until the next call, so all that runs in between is reported under it:
// the day count, for one, still runs under kClearResult.
void Dialogue::At(std::uint16_t offset) {
  frame_.SetCallSite({kMainCodeSegment, offset});
}

void Dialogue::ShowResult() {
  DialogueGlobals& g = globals_;

  At(site::kClearResult);
  screen_.ClearScreen(2);
  g.elapsed_days = CountElapsedDays(months_, g.start, g.end);

  At(site::kResultLines);
  // Needs the new elapsed_days, and must precede the hint lines, whose weekday count takes both
  // values.
  g.week_quotient = ComputeWeekQuotient(g.elapsed_days);
  // The result's print statements, one after another.
  printer_.Print<kDatesLine>(g.start.month, g.start.day, g.start.year,
                             g.end.month, g.end.day, g.end.year);
  printer_.Print<kTotalsLine>(g.elapsed_days, YearsFigure(g.elapsed_days),
                              HoursFigure(g.elapsed_days));
  printer_.Print<kHintLines>(WeekdayCount(g.elapsed_days, g.week_quotient));
}

void Dialogue::Run() {
  DialogueGlobals& g = globals_;

  FillMonthLengths(g.month_lengths);
  // The sums are built from the table just filled, and every later day count reads them.
  months_ = MonthSums(g.month_lengths);
  At(site::kSelectTextMode);
  screen_.SelectTextMode(0);
  At(site::kSetColours);
  screen_.SetColours(15, 1, 0);
  At(site::kFirstClear);
  screen_.ClearScreen();

  At(site::kTitleBlock);
  printer_.Print<kTitleBlock>();

  At(site::kSetViewport);
  // The lower bound 24 equals kDialogueRoom.rows; change the two together.
  screen_.SetTextViewport(12, 24);

  for (;;) RunComputation();
}

void Dialogue::RunComputation() {
  DialogueGlobals& g = globals_;

  // Each entry after its label, which can raise no error.
  At(site::kReadStart);
  printer_.Print<kStartPrompt>();
  // Any three signed 32-bit integers are accepted: "13,45,-7" is stored and goes on to the day
  // count as it stands.
  entry_.ReadEntry(g.start.month, g.start.day, g.start.year);
  At(site::kBetweenEntries);
  printer_.Print<kLineEnd>();
  At(site::kReadEnd);
  printer_.Print<kEndPrompt>();
  entry_.ReadEntry(g.end.month, g.end.day, g.end.year);
  At(site::kAfterEntries);
  printer_.Print<kTwoLineEnds>();

  ShowResult();

  // A refused key repeats only the reply prompt; the result lines are not printed again.
  for (;;) {
    At(site::kReplyPrompt);
    printer_.Print<kReplyLines>();
    At(site::kWaitReply);
    const ReplyChoice choice = reply_.WaitReplyKey();
    if (choice == ReplyChoice::Next) {
      At(site::kClearForNext);
      screen_.ClearScreen(2);
      return;
    }
    // EndProgram does not come back, so only a key that is neither reply reaches the bell.
    if (choice == ReplyChoice::Exit) frame_.EndProgram();
    At(site::kBell);
    screen_.SoundBell();
    At(site::kClearAfterRefusal);
    screen_.ClearScreen(2);
    At(site::kRefusal);
    // Printed after the clear, so that it stands above the prompt that the next pass prints.
    printer_.Print<kRefusalLine>();
  }
}

}  // namespace kalendrix
