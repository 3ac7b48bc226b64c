// The date entry: "? ", one edited line, split at commas into three items,
// each converted to a signed 32-bit integer. A line that does not give
// exactly three acceptable items is refused and asked for again.
#pragma once

#include <cstdint>
#include <string_view>

#include "dialogue/line_editor.hpp"
#include "runtime/run_frame.hpp"
#include "screen/print.hpp"
#include "screen/text_screen.hpp"

namespace kalendrix {

class DateEntry {
 public:
  DateEntry(Printer& printer, TextScreen& screen, LineEditor& editor,
            RunFrame& frame);

  // After the prompt that the caller has printed, asks with "? " for one
  // line and returns only once three values have been accepted; they are
  // stored in item order. A refused line leaves the destinations as they
  // were and is asked for again with "? " alone.
  void ReadEntry(std::int32_t& month, std::int32_t& day, std::int32_t& year);

 private:
  void ShowRefusal(MessageCode error);

  Printer& printer_;
  TextScreen& screen_;
  LineEditor& editor_;
  RunFrame& frame_;
};

}  // namespace kalendrix
