/*
 * Carries print lists and single characters either to the text screen or, when output is
 * redirected, as bytes to a block writer. A list is run through a line composer that starts at the
 * printer's current column, and finishing the composer stores the column it reached for the next
 * call. Redirected output has no cursor, so a running count stands in for it and each path that
 * writes bytes must keep it up to date. Templates are first turned into plain lists, then take the
 * same path.
 */
#include "screen/print.hpp"

#include <algorithm>
#include <array>
#include <cstring>

#include "screen/number_text.hpp"

namespace kalendrix {
namespace {

constexpr std::string_view kLineEnd = "\r\n";

}  // namespace

// Bytes composed inside the block are only reported by their end, while those in the composer's
// buffer still have to be written out. This comes before the request for new room, so the output
// keeps its order. The fallback buffer is not checked against `size`; the caller keeps within
// `capacity`.
ComposerRoom NextRedirectedRoom(BlockWriter& output, ComposerRoom room,
                                char* written, std::size_t size, char* buffer,
                                std::size_t capacity) {
  if (room.in_block) {
    output.Written(written);
  } else if (written != room.out) {
    output.Write(std::string_view(
        room.out, static_cast<std::size_t>(written - room.out)));
  }
  if (const OutputRoom block = output.Room(size); block.next != nullptr) {
    return {block.next, block.end, true};
  }
  return {buffer, buffer + capacity, false};
}

void ShowOnScreen(TextScreen& screen, const char* begin, const char* end) {
  for (const char* c = begin; c != end; ++c) {
    screen.PutChar(static_cast<std::uint8_t>(*c));
  }
}

Printer::Printer(TextScreen& screen, BlockWriter& output,
                 bool output_redirected)
    : screen_(screen), output_(output), output_redirected_(output_redirected) {}

int Printer::column() const {
  return output_redirected_ ? count_ : screen_.cursor_column();
}

void Printer::Emit(std::string_view bytes) {
  count_ += static_cast<int>(bytes.size());
  output_.Write(bytes);
}

void Printer::LineEnd() {
  if (output_redirected_) {
    Emit(kLineEnd);
    // Emit has just counted the CR and LF as two columns, so the reset has to come after it.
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
    Emit(text);
    return;
  }
  for (const char c : text) PutChar(static_cast<std::uint8_t>(c));
}

// Emit does not test the redirection flag, so this is for redirected output only.
void Printer::WriteRedirected(std::string_view text) {
  Emit(text);
  LineEnd();
}

template <bool kRedirected>
void Printer::PrintItems(std::span<const PrintItem> items) {
  using Line = LineComposer<kRedirected>;
  typename Line::Buffer buffer;
  Line line = Composer<kRedirected>(buffer);
  for (const PrintItem& item : items) {
    switch (item.kind()) {
      case PrintItem::Kind::kText: {
        const std::string_view text = item.text();
        // The cap is 1024 - 16 = 1008 bytes. A longer text reserves the full 1024, and PlaceText
        // then sends it on without copying it into the room.
        line.Reserve(
            Line::Room(std::min(text.size(), Line::kCapacity - Line::kAround)));
        line.PlaceText(text, item.separator());
        break;
      }
      case PrintItem::Kind::kLong:
        line.Reserve(Line::kNumberRoom);
        line.PlaceNumber(item.long_value(), item.separator());
        break;
      case PrintItem::Kind::kSingle:
        line.Reserve(Line::kNumberRoom);
        line.PlaceNumber(item.single_value(), item.separator());
        break;
      case PrintItem::Kind::kDouble:
        line.Reserve(Line::kNumberRoom);
        line.PlaceNumber(item.double_value(), item.separator());
        break;
    }
  }
  Finish(line);
}

void Printer::Print(std::span<const PrintItem> items) {
  if (output_redirected_) {
    PrintItems<true>(items);
  } else {
    PrintItems<false>(items);
  }
}

void Printer::Print(const PrintTemplate& list,
                    std::span<const PrintNumber> numbers) {
  // A template without slots is its items as they are.
  if (list.number_count() == 0) {
    Print(list.items());
    return;
  }
  std::array<PrintItem, PrintTemplate::kMaxItems> items;
  const std::span<const PrintItem> slots = list.items();
  auto number = numbers.begin();
  for (std::size_t i = 0; i < slots.size(); ++i) {
    const PrintItem& item = slots[i];
    if (item.kind() == PrintItem::Kind::kText) {
      items[i] = item;
    } else if (number != numbers.end()) {
      // The slot's separator replaces the number's own; numbers beyond the last slot are ignored.
      items[i] = (number++)->item(item.separator());
    } else {
      items[i] = PrintItem("", item.separator());  // a slot left without one
    }
  }
  Print(std::span<const PrintItem>(items.data(), slots.size()));
}

void Printer::PrintText(std::string_view text, PrintSeparator separator) {
  Print({{text, separator}});
}

// From column 1 of an 80-column line, 5 with NextZone gives " 5 " and 11 blanks, leaving column
// 15.
void Printer::PrintLong(std::int32_t value, PrintSeparator separator) {
  Print({{value, separator}});
}

void Printer::PrintDouble(double value, PrintSeparator separator) {
  Print({{value, separator}});
}

}  // namespace kalendrix
