#include "console/print.hpp"

#include <string>

#include "console/number_text.hpp"

namespace kalendrix {
namespace {

constexpr std::string_view kZoneSpaces = "              ";
static_assert(kZoneSpaces.size() == kPrintZoneWidth);

}  // namespace

Printer::Printer(TextScreen& screen, Platform& platform, bool output_redirected)
    : screen_(screen),
      platform_(platform),
      output_redirected_(output_redirected) {}

int Printer::column() const {
  return output_redirected_ ? count_ : screen_.cursor_column();
}

void Printer::Emit(std::string_view bytes) {
  count_ += static_cast<int>(bytes.size());
  platform_.WriteStdout(bytes);
}

void Printer::LineEnd() {
  if (output_redirected_) {
    Emit("\r\n");
    count_ = 1;
  } else {
    screen_.NewLine();
  }
}

void Printer::PutChar(std::uint8_t character) {
  if (!output_redirected_) {
    screen_.PutChar(character);
  } else if (character == '\r') {
    LineEnd();
  } else {
    WriteRedirected(
        std::string_view(reinterpret_cast<const char*>(&character), 1));
  }
}

void Printer::WriteRedirected(std::string_view text) { Emit(text); }

void Printer::PlaceItem(std::string_view text, PrintSeparator separator) {
  const int width = screen_.width();
  const int length = static_cast<int>(text.size());
  const int k = column();
  const int room = width - k + 1;
  // An item that does not fit in the rest of the line moves to the next one
  // whole; one that begins in column 1 is written as it is.
  if (length > room && k > 1) LineEnd();
  if (output_redirected_) {
    Emit(text);
  } else {
    for (const char c : text) screen_.PutChar(static_cast<std::uint8_t>(c));
  }
  switch (separator) {
    case PrintSeparator::Adjoin:
      break;
    case PrintSeparator::EndLine:
      LineEnd();
      break;
    case PrintSeparator::NextZone: {
      const int here = column();
      const int spaces = kPrintZoneWidth - (here - 1) % kPrintZoneWidth;
      const int next_zone = here + spaces;
      // A zone is entered only when all its columns lie on the line.
      if (next_zone + kPrintZoneWidth - 1 <= width) {
        if (output_redirected_) {
          Emit(kZoneSpaces.substr(0, static_cast<std::size_t>(spaces)));
        } else {
          for (int i = 0; i < spaces; ++i) screen_.PutChar(' ');
        }
      } else if (here > 1) {
        LineEnd();
      }
      break;
    }
  }
}

void Printer::PrintText(std::string_view text, PrintSeparator separator) {
  PlaceItem(text, separator);
}

void Printer::PrintLong(std::int32_t value, PrintSeparator separator) {
  std::string text = FormatLong(value);
  text += ' ';
  PlaceItem(text, separator);
}

void Printer::PrintSingle(float value, PrintSeparator separator) {
  std::string text = FormatSingle(value);
  text += ' ';
  PlaceItem(text, separator);
}

void Printer::PrintDouble(double value, PrintSeparator separator) {
  std::string text = FormatDouble(value);
  text += ' ';
  PlaceItem(text, separator);
}

}  // namespace kalendrix
