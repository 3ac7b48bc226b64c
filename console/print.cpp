#include "console/print.hpp"

#include <array>
#include <cstring>

#include "console/number_text.hpp"

namespace kalendrix {
namespace {

// A zone's blanks, and two more, since word copies may read up to 16 bytes.
constexpr std::string_view kZoneSpaces = "                ";
static_assert(kZoneSpaces.size() >= kPrintZoneWidth);
constexpr std::string_view kLineEnd = "\r\n";

char* PutLineEnd(char* out) {
  std::memcpy(out, kLineEnd.data(), kLineEnd.size());
  return out + kLineEnd.size();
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
    Emit(kLineEnd);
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
    Emit(std::string_view(reinterpret_cast<const char*>(&character), 1));
  }
}

void Printer::PutText(std::string_view text) {
  // The texts are short: a look for a line end costs less than a call.
  bool line_end = false;
  for (const char c : text) line_end |= c == '\r';
  if (output_redirected_ && !line_end) {
    if (!text.empty()) Emit(text);
    return;
  }
  for (const char c : text) PutChar(static_cast<std::uint8_t>(c));
}

void Printer::WriteRedirected(std::string_view text, bool line_end) {
  if (!line_end) {
    Emit(text);
    return;
  }
  // The text and the line end go in place when the block has room.
  const OutputRoom room = platform_.StdoutRoom(text.size() + kLineEnd.size());
  if (room.next == nullptr) {
    Emit(text);
    LineEnd();
    return;
  }
  if (!text.empty()) std::memcpy(room.next, text.data(), text.size());
  platform_.StdoutWritten(PutLineEnd(room.next + text.size()));
  count_ = 1;
}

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
    case PrintStep::kNone:
      break;
    case PrintStep::kLineEnd:
      LineEnd();
      break;
    case PrintStep::kZone:
      if (output_redirected_) {
        Emit(kZoneSpaces.substr(0, static_cast<std::size_t>(ZoneSpaces(here))));
      } else {
        for (int i = ZoneSpaces(here); i > 0; --i) screen_.PutChar(' ');
      }
      break;
  }
}

NumberText Printer::NumberItemText(const PrintItem& item) {
  using enum PrintItem::Kind;
  if (item.kind() == kText) return NumberText();
  NumberText text = item.kind() == kLong ? FormatLong(item.long_value())
                    : item.kind() == kSingle
                        ? FormatSingle(item.single_value())
                        : FormatDouble(item.double_value());
  text.push_back(' ');
  return text;
}

void Printer::PlaceListItem(const PrintItem& item) {
  if (item.kind() == PrintItem::Kind::kText) {
    PlaceItem(item.text(), item.separator());
  } else {
    PlaceItem(NumberItemText(item).view(), item.separator());
  }
}

void Printer::Print(std::span<const PrintItem> items) {
  if (!output_redirected_) {
    for (const PrintItem& item : items) PlaceListItem(item);
    return;
  }

  // The items are written in place in the output block, the column counted
  // as they go.
  const int width = screen_.width();
  char* out = nullptr;
  char* room_end = nullptr;
  int k = count_;
  // Places an item of `length` bytes, which `write` puts at `out`, and the
  // separator behind it. The room holds a line end, the item and a copy of
  // the zone blanks.
  const auto place = [&](int length, PrintSeparator separator, auto write) {
    if (MovesToNextLine(k, length, width)) {
      out = PutLineEnd(out);
      k = 1;
    }
    write(out);
    out += length;
    k += length;
    switch (AfterItem(separator, k, width)) {
      case PrintStep::kNone:
        break;
      case PrintStep::kLineEnd:
        out = PutLineEnd(out);
        k = 1;
        break;
      case PrintStep::kZone: {
        // Sixteen blanks are copied whatever the zone needs; those beyond
        // it are written over next.
        std::memcpy(out, kZoneSpaces.data(), kZoneSpaces.size());
        const int spaces = ZoneSpaces(k);
        out += spaces;
        k += spaces;
        break;
      }
    }
  };
  // Room for an item of `length` bytes; false when the block has none, and
  // the item then goes piece by piece.
  const auto room_for = [&](int length) {
    const auto most =
        kLineEnd.size() + static_cast<std::size_t>(length) + kZoneSpaces.size();
    if (static_cast<std::size_t>(room_end - out) >= most) return true;
    if (out != nullptr) platform_.StdoutWritten(out);
    const OutputRoom room = platform_.StdoutRoom(most);
    out = room.next;
    room_end = room.end;
    return out != nullptr;
  };

  for (const PrintItem& item : items) {
    const PrintSeparator separator = item.separator();
    // Copies a text into the room; false when the block has none.
    const auto place_text = [&](std::string_view text) {
      const int length = static_cast<int>(text.size());
      if (!room_for(length)) return false;
      place(length, separator, [&](char* at) {
        if (!text.empty()) std::memcpy(at, text.data(), text.size());
      });
      return true;
    };
    bool placed = false;
    switch (item.kind()) {
      case PrintItem::Kind::kText:
        placed = place_text(item.text());
        break;
      case PrintItem::Kind::kLong: {
        // A whole number is written straight into the output.
        const std::int32_t value = item.long_value();
        const int length = LongTextLength(value) + 1;
        placed = room_for(length);
        if (placed) {
          place(length, separator, [&](char* at) {
            WriteLongText(value, length - 1, at);
            at[length - 1] = ' ';
          });
        }
        break;
      }
      case PrintItem::Kind::kSingle:
      case PrintItem::Kind::kDouble:
        placed = place_text(NumberItemText(item).view());
        break;
    }
    if (placed) continue;
    // No room in the block: piece by piece.
    count_ = k;
    PlaceListItem(item);
    k = count_;
  }
  if (out != nullptr) platform_.StdoutWritten(out);
  count_ = k;
}

void Printer::Print(const PrintTemplate& list,
                    std::span<const PrintNumber> numbers) {
  if (PrintLaidOut(list, numbers)) return;
  // Item by item: the template's items, with the numbers in their slots.
  std::array<PrintItem, PrintTemplate::kMaxItems> items;
  const std::span<const PrintItem> slots = list.items();
  auto number = numbers.begin();
  for (std::size_t i = 0; i < slots.size(); ++i) {
    const PrintItem& item = slots[i];
    if (item.kind() == PrintItem::Kind::kText) {
      items[i] = item;
    } else if (number != numbers.end()) {
      items[i] = (number++)->item(item.separator());
    } else {
      items[i] = PrintItem("", item.separator());  // a slot left without one
    }
  }
  Print(std::span<const PrintItem>(items.data(), slots.size()));
}

bool Printer::PrintLaidOut(const PrintTemplate& list,
                           std::span<const PrintNumber> numbers) {
  if (!output_redirected_ || count_ != 1 || screen_.width() != kTemplateWidth ||
      numbers.size() != list.number_count()) {
    return false;
  }
  constexpr std::size_t kBlock = PrintTemplate::kBlock;
  const std::string_view lead = list.lead();
  const std::size_t lead_blocks = (lead.size() + kBlock - 1) / kBlock;
  const std::size_t most =
      lead_blocks * kBlock +
      numbers.size() * (NumberText::kCapacity + PrintTemplate::kPieceBytes) +
      kLineEnd.size();
  const OutputRoom room = platform_.StdoutRoom(most);
  if (room.next == nullptr) return false;
  // The lead and the pieces are copied in whole blocks, which their storage
  // holds; what is copied past their bytes is written over next.
  for (std::size_t i = 0; i < lead_blocks; ++i) {
    std::memcpy(room.next + i * kBlock, lead.data() + i * kBlock, kBlock);
  }
  char* const rest = room.next + lead.size();
  char* out = rest;
  std::size_t slot = 0;
  for (const PrintNumber& number : numbers) {
    const PrintItem& item = number.item();
    if (item.kind() == PrintItem::Kind::kLong) {
      const std::int32_t value = item.long_value();
      const int length = LongTextLength(value);
      WriteLongText(value, length, out);
      out[length] = ' ';
      out += length + 1;
    } else {
      const NumberText text = NumberItemText(item);
      std::memcpy(out, text.view().data(), text.view().size());
      out += text.view().size();
    }
    const std::string_view piece = list.piece(slot++);
    std::memcpy(out, piece.data(), kBlock);
    if (piece.size() > kBlock) {
      std::memcpy(out + kBlock, piece.data() + kBlock, kBlock);
    }
    out += piece.size();
  }
  // After the first slot nothing may move to the next line: the numbers
  // and pieces must all fit in the rest of it.
  const int length = static_cast<int>(out - rest);
  if (list.number_count() > 0 &&
      list.lead_end_column() + length - 1 > kTemplateWidth) {
    return false;
  }
  count_ = list.lead_end_column() + length;
  if (list.number_count() > 0 && list.ends_line()) {
    out = PutLineEnd(out);
    count_ = 1;
  }
  platform_.StdoutWritten(out);
  return true;
}

void Printer::PrintText(std::string_view text, PrintSeparator separator) {
  Print({{text, separator}});
}

void Printer::PrintLong(std::int32_t value, PrintSeparator separator) {
  Print({{value, separator}});
}

void Printer::PrintDouble(double value, PrintSeparator separator) {
  Print({{value, separator}});
}

}  // namespace kalendrix
