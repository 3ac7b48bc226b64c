#include "dialogue/entry.hpp"

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "dialogue/entry_item.hpp"

namespace kalendrix {
namespace {

constexpr std::size_t kItems = 3;

// The line's three items with the in-line error handler set for them:
// gives the error that refused the line (0 for a line that does not split into
// three items), or nothing.
std::optional<MessageCode> ConvertLine(
    std::string_view text, RunFrame& frame,
    std::array<std::int32_t, kItems>& values) {
  frame.SetInlineErrorHandler(true);
  bool split = false;
  try {
    split = ConvertEntryItems(text, frame, values);
  } catch (const InlineError& error) {
    return error.code;  // the handler is off again once it has caught one
  }
  frame.SetInlineErrorHandler(false);
  if (!split) return 0;
  return std::nullopt;
}

}  // namespace

DateEntry::DateEntry(Printer& printer, TextScreen& screen, LineEditor& editor,
                     RunFrame& frame)
    : printer_(printer), screen_(screen), editor_(editor), frame_(frame) {}

void DateEntry::ShowRefusal(MessageCode error) {
  if (error != 0) {
    printer_.PutChar('\r');
    printer_.PutText(MessageText(error));
  }
  printer_.PutChar('\r');
  printer_.PutText(MessageText(message::kRedoFromStart));
  printer_.PutChar('\r');
}

void DateEntry::ReadEntry(std::int32_t& month, std::int32_t& day,
                          std::int32_t& year) {
  for (;;) {
    // After the prompt, the line as edited, and its echo: to the redirected
    // output the typed text and its line end; the screen, which showed the
    // line while it was typed, gets its line end too.
    printer_.PutText("? ");
    const std::string_view text = editor_.EditEntryLine();
    if (frame_.output_redirected()) {
      printer_.WriteRedirected(text);
      if (!frame_.input_redirected()) screen_.PutChar('\r');
    } else {
      screen_.PutChar('\r');
    }

    std::array<std::int32_t, kItems> values{};
    const std::optional<MessageCode> refusal =
        ConvertLine(text, frame_, values);
    if (!refusal) {
      month = values[0];
      day = values[1];
      year = values[2];
      return;
    }
    ShowRefusal(*refusal);
  }
}

}  // namespace kalendrix
