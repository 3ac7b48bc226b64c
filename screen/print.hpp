// Print lists: texts and numbers placed in print zones of 14 columns, each
// item moved whole to the next line when it does not fit, line ends as one
// NewLine. On the console they go through the text screen; with standard
// output redirected they go there as bytes, the column being a count.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <span>
#include <string_view>

#include "platform/platform.hpp"
#include "screen/number_text.hpp"
#include "screen/print_layout.hpp"
#include "screen/text_screen.hpp"

namespace kalendrix {

class Printer {
 public:
  Printer(TextScreen& screen, Platform& platform, bool output_redirected);

  // The items in their order. A number prints as its text and a blank.
  void Print(std::initializer_list<PrintItem> items) {
    Print(std::span<const PrintItem>(items.begin(), items.size()));
  }
  void Print(std::span<const PrintItem> items);
  // A template with `numbers` in its slots, in their order.
  void Print(const PrintTemplate& list,
             std::initializer_list<PrintNumber> numbers = {}) {
    Print(list, std::span<const PrintNumber>(numbers.begin(), numbers.size()));
  }
  void Print(const PrintTemplate& list, std::span<const PrintNumber> numbers);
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
  // A template with slots as its laid-out bytes and the numbers' texts,
  // when the print starts a line of its width with redirected output and
  // the line holds it; false, with nothing written, when not.
  bool PrintLaidOut(const PrintTemplate& list,
                    std::span<const PrintNumber> numbers);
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

}  // namespace kalendrix
