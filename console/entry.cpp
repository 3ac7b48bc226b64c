#include "console/entry.hpp"

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "console/entry_item.hpp"

namespace kalendrix {
namespace {

constexpr int kItems = 3;

// The outcome of reading the items of one line: the values, or the error
// that refused it (0 for a line that does not split into three items).
struct SplitLine {
  std::array<std::int32_t, kItems> values{};
  std::optional<MessageCode> refusal;
};

// Splits the text at commas into three items and converts each; the first
// item that fails decides, and the items after it are not looked at.
SplitLine ConvertLine(std::string_view text, RunFrame& frame) {
  SplitLine line;
  std::size_t position = 0;
  for (int item = 0; item < kItems; ++item) {
    frame.SetInlineErrorHandler(true);
    try {
      const ConvertedItem converted = ConvertInt32Item(text, position, frame);
      frame.SetInlineErrorHandler(false);
      line.values[static_cast<std::size_t>(item)] = converted.value;
      position = converted.next;
    } catch (const InlineError& error) {
      line.refusal = error.code;
      return line;
    }
    // After the first and second item a comma, after the third the end.
    const bool last = item == kItems - 1;
    if (!last && position < text.size() && text[position] == ',') {
      ++position;
    } else if (!last || position != text.size()) {
      line.refusal = 0;
      return line;
    }
  }
  return line;
}

}  // namespace

DateEntry::DateEntry(Printer& printer, TextScreen& screen, LineEditor& editor,
                     RunFrame& frame)
    : printer_(printer), screen_(screen), editor_(editor), frame_(frame) {}

void DateEntry::ShowRefusal(MessageCode error) {
  if (error != 0) {
    printer_.PutChar('\r');
    for (const char c : MessageText(error)) {
      printer_.PutChar(static_cast<std::uint8_t>(c));
    }
  }
  printer_.PutChar('\r');
  for (const char c : MessageText(message::kRedoFromStart)) {
    printer_.PutChar(static_cast<std::uint8_t>(c));
  }
  printer_.PutChar('\r');
}

void DateEntry::ReadEntry(const EntryRequest& request, std::int32_t& month,
                          std::int32_t& day, std::int32_t& year) {
  for (;;) {
    for (const char c : request.prompt) {
      printer_.PutChar(static_cast<std::uint8_t>(c));
    }
    if (request.question_mark) {
      printer_.PutChar('?');
      printer_.PutChar(' ');
    }
    const std::string_view text = editor_.EditEntryLine();
    if (frame_.output_redirected()) {
      // The typed text and its line end go to the redirected output; the
      // screen, which showed the echo, gets its line end too.
      printer_.WriteRedirected(text);
      if (request.line_end_after_enter) {
        printer_.PutChar('\r');
        if (!frame_.input_redirected()) screen_.PutChar('\r');
      }
    } else if (request.line_end_after_enter) {
      screen_.PutChar('\r');
    }

    const SplitLine line = ConvertLine(text, frame_);
    if (!line.refusal) {
      month = line.values[0];
      day = line.values[1];
      year = line.values[2];
      return;
    }
    ShowRefusal(*line.refusal);
  }
}

}  // namespace kalendrix
