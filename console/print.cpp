#include "console/print.hpp"

#include "console/number_text.hpp"

namespace kalendrix {
namespace {

// A zone's blanks, and two more, since word copies may read up to 16 bytes.
constexpr std::string_view kZoneSpaces = "                ";
static_assert(kZoneSpaces.size() >= kPrintZoneWidth);

// An item that does not fit in the rest of the line moves to the next one
// whole; one that begins in column 1 is written as it is.
bool MovesToNextLine(int column, int length, int width) {
  return length > width - column + 1 && column > 1;
}

// The blanks from `column` to the start of the next zone.
int ZoneSpaces(int column) {
  return kPrintZoneWidth - (column - 1) % kPrintZoneWidth;
}

// What follows an item that has left the cursor in `column`.
enum class Step { kNone, kLineEnd, kZone };

Step AfterItem(PrintSeparator separator, int column, int width) {
  switch (separator) {
    case PrintSeparator::Adjoin:
      return Step::kNone;
    case PrintSeparator::EndLine:
      return Step::kLineEnd;
    case PrintSeparator::NextZone:
      break;
  }
  // A zone is entered only when all its columns lie on the line.
  if (column + ZoneSpaces(column) + kPrintZoneWidth - 1 <= width) {
    return Step::kZone;
  }
  return column > 1 ? Step::kLineEnd : Step::kNone;
}

char* PutLineEnd(char* out) {
  out[0] = '\r';
  out[1] = '\n';
  return out + 2;
}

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
  if (output_redirected_) {
    // At most a line end, the item and a zone's blanks: written in place.
    const std::size_t most = text.size() + kPrintZoneWidth + 2;
    if (char* out = platform_.StdoutRoom(most)) {
      int k = count_;
      if (MovesToNextLine(k, length, width)) {
        out = PutLineEnd(out);
        k = 1;
      }
      CopyBytes(out, text.data(), text.size());
      out += length;
      k += length;
      switch (AfterItem(separator, k, width)) {
        case Step::kNone:
          break;
        case Step::kLineEnd:
          out = PutLineEnd(out);
          k = 1;
          break;
        case Step::kZone: {
          const int spaces = ZoneSpaces(k);
          CopyBytes(out, kZoneSpaces.data(), static_cast<std::size_t>(spaces));
          out += spaces;
          k += spaces;
          break;
        }
      }
      count_ = k;
      platform_.StdoutWritten(out);
      return;
    }
  }
  if (MovesToNextLine(column(), length, width)) LineEnd();
  if (output_redirected_) {
    Emit(text);
  } else {
    for (const char c : text) screen_.PutChar(static_cast<std::uint8_t>(c));
  }
  const int here = column();
  switch (AfterItem(separator, here, width)) {
    case Step::kNone:
      break;
    case Step::kLineEnd:
      LineEnd();
      break;
    case Step::kZone:
      if (output_redirected_) {
        Emit(kZoneSpaces.substr(0, static_cast<std::size_t>(ZoneSpaces(here))));
      } else {
        for (int i = ZoneSpaces(here); i > 0; --i) screen_.PutChar(' ');
      }
      break;
  }
}

void Printer::PrintText(std::string_view text, PrintSeparator separator) {
  PlaceItem(text, separator);
}

void Printer::PrintLong(std::int32_t value, PrintSeparator separator) {
  NumberText text = FormatLong(value);
  text.push_back(' ');
  PlaceItem(text, separator);
}

void Printer::PrintSingle(float value, PrintSeparator separator) {
  NumberText text = FormatSingle(value);
  text.push_back(' ');
  PlaceItem(text, separator);
}

void Printer::PrintDouble(double value, PrintSeparator separator) {
  NumberText text = FormatDouble(value);
  text.push_back(' ');
  PlaceItem(text, separator);
}

}  // namespace kalendrix
