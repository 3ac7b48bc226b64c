#include "console/entry.hpp"

#include <array>
#include <optional>
#include <string>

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
    const std::string text = editor_.EditEntryLine();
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

    SplitLine line;
    std::size_t position = 0;
    for (int item = 0; item < kItems && !line.refusal; ++item) {
      frame_.SetInlineErrorHandler(true);
      try {
        const ConvertedItem converted =
            ConvertInt32Item(text, position, frame_);
        frame_.SetInlineErrorHandler(false);
        line.values[static_cast<std::size_t>(item)] = converted.value;
        position = converted.next;
      } catch (const InlineError& error) {
        line.refusal = error.code;
        break;
      }
      // After the first and second item a comma, after the third the end.
      if (item < kItems - 1 && position < text.size() &&
          text[position] == ',') {
        ++position;
      } else if (item != kItems - 1 || position != text.size()) {
        line.refusal = 0;
      }
    }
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
