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
  if (MovesToNextLine(column(), static_cast<int>(text.size()), width)) {
    LineEnd();
  }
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

void Printer::Print(std::initializer_list<PrintItem> items) {
  const int width = screen_.width();
  // With redirected output the items are written in place in the output
  // block, the column counted as they go.
  char* out = nullptr;
  char* room_end = nullptr;
  int k = count_;
  for (const PrintItem& item : items) {
    // A whole number is written straight into the output; the other items
    // are copied from their text.
    NumberText number;
    std::string_view text;
    int length = 0;
    switch (item.kind()) {
      case PrintItem::Kind::kText:
        text = item.text();
        length = static_cast<int>(text.size());
        break;
      case PrintItem::Kind::kLong:
        length = LongTextLength(item.long_value()) + 1;
        break;
      case PrintItem::Kind::kSingle:
        number = FormatSingle(item.single_value());
        break;
      case PrintItem::Kind::kDouble:
        number = FormatDouble(item.double_value());
        break;
    }
    if (item.kind() == PrintItem::Kind::kSingle ||
        item.kind() == PrintItem::Kind::kDouble) {
      number.push_back(' ');
      text = number.view();
      length = static_cast<int>(text.size());
    }

    // At most a line end, the item and a zone's blanks.
    const auto most = static_cast<std::size_t>(length + kPrintZoneWidth + 2);
    if (output_redirected_ && static_cast<std::size_t>(room_end - out) < most) {
      if (out != nullptr) platform_.StdoutWritten(out);
      const OutputRoom room = platform_.StdoutRoom(most);
      out = room.next;
      room_end = room.end;
    }
    if (out == nullptr) {
      // Through the text screen, or piece by piece to a full output block.
      if (item.kind() == PrintItem::Kind::kLong) {
        number = FormatLong(item.long_value());
        number.push_back(' ');
        text = number.view();
      }
      count_ = k;
      PlaceItem(text, item.separator());
      k = count_;
      continue;
    }

    if (MovesToNextLine(k, length, width)) {
      out = PutLineEnd(out);
      k = 1;
    }
    if (item.kind() == PrintItem::Kind::kLong) {
      WriteLongText(item.long_value(), length - 1, out);
      out[length - 1] = ' ';
    } else {
      CopyBytes(out, text.data(), text.size());
    }
    out += length;
    k += length;
    switch (AfterItem(item.separator(), k, width)) {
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
  }
  if (out != nullptr) {
    platform_.StdoutWritten(out);
    count_ = k;
  }
}

void Printer::PrintText(std::string_view text, PrintSeparator separator) {
  Print({{text, separator}});
}

void Printer::PrintLong(std::int32_t value, PrintSeparator separator) {
  Print({{value, separator}});
}

void Printer::PrintSingle(float value, PrintSeparator separator) {
  Print({{value, separator}});
}

void Printer::PrintDouble(double value, PrintSeparator separator) {
  Print({{value, separator}});
}

}  // namespace kalendrix
