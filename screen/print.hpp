// Print lists: texts and numbers placed in print zones of 14 columns, each
// item moved whole to the next line when it does not fit, line ends as one
// NewLine. On the console they go through the text screen; with standard
// output redirected they go there as bytes, the column being a count.
#pragma once

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <span>
#include <string_view>
#include <utility>

#include "platform/platform.hpp"
#include "screen/number_text.hpp"
#include "screen/print_layout.hpp"
#include "screen/text_screen.hpp"

namespace kalendrix {

// Whether Print<kList> writes a constant template laid out, with copies of
// sizes known at build time, where it can. A build whose output is never
// redirected, as the page's module, defines KALENDRIX_NO_LAID_OUT_PRINTS to
// leave that code out and stay small; it prints every template as the
// general form does.
#ifdef KALENDRIX_NO_LAID_OUT_PRINTS
inline constexpr bool kLaidOutPrints = false;
#else
inline constexpr bool kLaidOutPrints = true;
#endif

class Printer {
 public:
  Printer(TextScreen& screen, Platform& platform, bool output_redirected);

  // The items in their order. A number prints as its text and a blank.
  void Print(std::initializer_list<PrintItem> items) {
    Print(std::span<const PrintItem>(items.begin(), items.size()));
  }
  void Print(std::span<const PrintItem> items);
  // A template with `numbers` in its slots, in their order: one without
  // slots as its laid-out bytes where it starts a line of its width with
  // redirected output, any other item by item.
  void Print(const PrintTemplate& list,
             std::initializer_list<PrintNumber> numbers = {}) {
    Print(list, std::span<const PrintNumber>(numbers.begin(), numbers.size()));
  }
  void Print(const PrintTemplate& list, std::span<const PrintNumber> numbers);
  // The same for a template that is a constant of the program, with a
  // number of its type for each slot: where the template is laid out, its
  // lead and pieces are copies of sizes known when the program is built,
  // and each number is written as its type's text.
  template <const PrintTemplate& kList, typename... Numbers>
  void Print(Numbers... numbers);
  void PrintText(std::string_view text, PrintSeparator separator);
  void PrintLong(std::int32_t value, PrintSeparator separator);
  void PrintDouble(double value, PrintSeparator separator);

  // One character as the date entry writes its prompt and messages: through
  // PutChar on the console; to standard output when redirected, where code
  // 13 is a line end.
  void PutChar(std::uint8_t character);
  // The characters of `text` as PutChar writes them.
  void PutText(std::string_view text);
  // The date entry's "? " when asked for, its typed text and a line end,
  // written to redirected output as PutText and LineEnd write them.
  void WriteRedirected(bool question_mark, std::string_view text);
  // The date entry's whole line, for redirected output: the prompt `label`
  // (a template without slots), "? ", the typed text and a line end, as
  // Print and WriteRedirected write them one after the other; in one
  // reservation of the output block when the label starts its line.
  void WriteEntryLine(const PrintTemplate& label, std::string_view text);

  // The cursor column k, from 1; with redirected output the count.
  int column() const;
  bool output_redirected() const { return output_redirected_; }

 private:
  // A template without slots as its laid-out bytes, when the print starts
  // a line of its width with redirected output.
  void PrintLead(const PrintTemplate& list);
  // A constant template with slots as its laid-out bytes and the numbers'
  // texts, when the print starts a line of its width with redirected output
  // and the line holds it; false, with nothing written, when not. The slots
  // are 0, 1, ...
  template <const PrintTemplate& kList, std::size_t... kSlots,
            typename... Numbers>
  bool PrintLaidOut(std::index_sequence<kSlots...>, Numbers... numbers);
  // The template's items, with the numbers in their slots, as a list.
  void PrintItemByItem(const PrintTemplate& list,
                       std::span<const PrintNumber> numbers);
  void LineEnd();
  // Bytes for redirected output, counted into the column.
  void Emit(std::string_view bytes);

  TextScreen& screen_;
  Platform& platform_;
  bool output_redirected_;
  // Whether the templates' bytes, laid out for redirected output on a line
  // of kTemplateWidth, are what this printer writes.
  bool templates_fit_;
  int count_ = 1;  // column count of redirected output
};

// A number's text and the blank behind it, written at `out`, which has
// room for NumberText::kCapacity bytes; gives the end.
inline char* PutNumberItem(std::int32_t value, char* out) {
  const int length = LongTextLength(value);
  WriteLongText(value, {out, static_cast<std::size_t>(length)});
  out[length] = ' ';
  return out + length + 1;
}
inline char* PutNumberItem(float value, char* out) {
  out = WriteSingleText(value, out);
  *out = ' ';
  return out + 1;
}
inline char* PutNumberItem(double value, char* out) {
  out = WriteDoubleText(value, out);
  *out = ' ';
  return out + 1;
}

// The text after slot `kSlot` of the constant template, written at `out`;
// gives the end.
template <const PrintTemplate& kList, std::size_t kSlot>
char* PutPiece(char* out) {
  constexpr std::string_view kPiece = kList.piece(kSlot);
  std::memcpy(out, kPiece.data(), kPiece.size());
  return out + kPiece.size();
}

template <const PrintTemplate& kList, typename... Numbers>
void Printer::Print(Numbers... numbers) {
  static_assert(sizeof...(Numbers) == kList.number_count(),
                "a number for each slot");
  if (kLaidOutPrints && count_ == 1 && templates_fit_) {
    if constexpr (sizeof...(Numbers) == 0) {
      constexpr std::string_view kLead = kList.lead();
      if (const OutputRoom room = platform_.StdoutRoom(kLead.size());
          room.next != nullptr) {
        std::memcpy(room.next, kLead.data(), kLead.size());
        platform_.StdoutWritten(room.next + kLead.size());
        count_ = kList.lead_end_column();
        return;
      }
    } else if (PrintLaidOut<kList>(std::index_sequence_for<Numbers...>{},
                                   numbers...)) {
      return;
    }
  }
  Print(kList, {PrintNumber(numbers)...});
}

template <const PrintTemplate& kList, std::size_t... kSlots,
          typename... Numbers>
bool Printer::PrintLaidOut(std::index_sequence<kSlots...>, Numbers... numbers) {
  constexpr std::string_view kLead = kList.lead();
  constexpr std::size_t kMost =
      kLead.size() +
      sizeof...(Numbers) *
          (NumberText::kCapacity + PrintTemplate::kPieceBytes) +
      2;
  const OutputRoom room = platform_.StdoutRoom(kMost);
  if (room.next == nullptr) return false;
  std::memcpy(room.next, kLead.data(), kLead.size());
  char* const rest = room.next + kLead.size();
  char* out = rest;
  ((out = PutPiece<kList, kSlots>(PutNumberItem(numbers, out))), ...);
  // After the first slot nothing may move to the next line: the numbers
  // and pieces must all fit in the rest of it.
  const int length = static_cast<int>(out - rest);
  if (kList.lead_end_column() + length - 1 > kTemplateWidth) return false;
  count_ = kList.lead_end_column() + length;
  if (kList.ends_line()) {
    out[0] = '\r';
    out[1] = '\n';
    out += 2;
    count_ = 1;
  }
  platform_.StdoutWritten(out);
  return true;
}

}  // namespace kalendrix
