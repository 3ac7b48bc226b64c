// Print lists: texts and numbers placed in print zones of 14 columns, each
// item moved whole to the next line when it does not fit, line ends as one
// NewLine. On the console they go through the text screen; with standard
// output redirected they go there as bytes, the column being a count.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "console/text_screen.hpp"
#include "platform/platform.hpp"

namespace kalendrix {

enum class PrintSeparator { NextZone, Adjoin, EndLine };

inline constexpr int kPrintZoneWidth = 14;

class Printer {
 public:
  Printer(TextScreen& screen, Platform& platform, bool output_redirected);

  void PrintText(std::string_view text, PrintSeparator separator);
  void PrintLong(std::int32_t value, PrintSeparator separator);
  void PrintSingle(float value, PrintSeparator separator);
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
  void PlaceItem(std::string_view text, PrintSeparator separator);
  void LineEnd();
  // Bytes for redirected output, counted into the column.
  void Emit(std::string_view bytes);

  TextScreen& screen_;
  Platform& platform_;
  bool output_redirected_;
  int count_ = 1;  // column count of redirected output
};

}  // namespace kalendrix
