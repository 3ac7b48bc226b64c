// Print lists: texts and numbers placed in print zones of 14 columns, each
// item moved whole to the next line when it does not fit, line ends as one
// NewLine. On the console they go through the text screen; with standard
// output redirected they go there as bytes, the column being a count.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string_view>

#include "console/number_text.hpp"
#include "console/text_screen.hpp"
#include "platform/platform.hpp"

namespace kalendrix {

enum class PrintSeparator : std::uint8_t { NextZone, Adjoin, EndLine };

inline constexpr int kPrintZoneWidth = 14;

// One item of a print list, a text or a number, with the separator that
// follows it.
class PrintItem {
 public:
  enum class Kind : std::uint8_t { kText, kLong, kSingle, kDouble };

  // Held in 16 bytes, so that a list is quick to build at each print.
  PrintItem(std::string_view text, PrintSeparator separator)
      : text_(text.data()),
        text_size_(static_cast<std::uint32_t>(text.size())),
        kind_(Kind::kText),
        separator_(separator) {}
  PrintItem(std::int32_t value, PrintSeparator separator)
      : long_(value), kind_(Kind::kLong), separator_(separator) {}
  PrintItem(float value, PrintSeparator separator)
      : single_(value), kind_(Kind::kSingle), separator_(separator) {}
  PrintItem(double value, PrintSeparator separator)
      : double_(value), kind_(Kind::kDouble), separator_(separator) {}

  Kind kind() const { return kind_; }
  PrintSeparator separator() const { return separator_; }
  // Each value is there only for its kind.
  std::string_view text() const { return {text_, text_size_}; }
  std::int32_t long_value() const { return long_; }
  float single_value() const { return single_; }
  double double_value() const { return double_; }

 private:
  union {
    const char* text_;
    std::int32_t long_;
    float single_;
    double double_;
  };
  // The texts printed are far shorter than 4 GiB.
  std::uint32_t text_size_ = 0;
  Kind kind_;
  PrintSeparator separator_;
};

class Printer {
 public:
  Printer(TextScreen& screen, Platform& platform, bool output_redirected);

  // The items in their order. A number prints as its text and a blank.
  void Print(std::initializer_list<PrintItem> items);
  void PrintText(std::string_view text, PrintSeparator separator);
  void PrintLong(std::int32_t value, PrintSeparator separator);
  void PrintDouble(double value, PrintSeparator separator);

  // One character as the date entry writes its prompt and messages: through
  // PutChar on the console; to standard output when redirected, where code
  // 13 is a line end.
  void PutChar(std::uint8_t character);
  // The typed text of the date entry, written to redirected output.
  void WriteRedirected(std::string_view text);

  // The cursor column k, from 1; with redirected output the count.
  int column() const;
  bool output_redirected() const { return output_redirected_; }

 private:
  // One item through the text screen, or through Emit when the output block
  // has no room for it.
  void PlaceItem(std::string_view text, PrintSeparator separator);
  // An item of the list through PlaceItem, a number as its text.
  void PlaceListItem(const PrintItem& item);
  // The text of a number item with the blank behind it; empty for a text.
  static NumberText NumberItemText(const PrintItem& item);
  void LineEnd();
  // Bytes for redirected output, counted into the column.
  void Emit(std::string_view bytes);

  TextScreen& screen_;
  Platform& platform_;
  bool output_redirected_;
  int count_ = 1;  // column count of redirected output
};

}  // namespace kalendrix
