#include "screen/print.hpp"

#include <array>
#include <cstring>

#include "screen/number_text.hpp"

namespace kalendrix {
namespace {

constexpr std::string_view kLineEnd = "\r\n";
constexpr std::string_view kQuestionMark = "? ";

char* PutLineEnd(char* out) {
  std::memcpy(out, kLineEnd.data(), kLineEnd.size());
  return out + kLineEnd.size();
}

// A print list composed by the print rules into a small buffer, whose bytes
// are then handed on: to redirected output as they are, or one by one to
// the text screen, where a code 13 is its line end. The column follows
// every byte; on the screen it is taken back from the cursor after each
// item, since the screen moves to the next row by itself after its last
// column.
class LineComposer {
 public:
  LineComposer(TextScreen& screen, Platform& platform, bool redirected,
               int column)
      : screen_(screen),
        platform_(platform),
        redirected_(redirected),
        width_(screen.width()),
        column_(column) {}

  void Place(std::string_view text, PrintSeparator separator) {
    const auto length = static_cast<int>(text.size());
    BeginItem(*this, length);
    if (text.size() > kCapacity) {
      // Too long for the buffer: straight on, after what it holds. On the
      // screen the column is then the cursor's.
      HandOn();
      column_ += length;
      HandOn(text);
    } else if (!text.empty()) {
      std::memcpy(Reserve(length), text.data(), text.size());
      Commit(length);
    }
    if (!redirected_) HandOn();
    EndItem(*this, separator);
  }

  // A whole number as its text and a blank, written in place.
  void Place(std::int32_t value, PrintSeparator separator) {
    const int length = LongTextLength(value);
    BeginItem(*this, length + 1);
    char* const at = Reserve(length + 1);
    WriteLongText(value, {at, static_cast<std::size_t>(length)});
    at[length] = ' ';
    Commit(length + 1);
    if (!redirected_) HandOn();
    EndItem(*this, separator);
  }

  // The line as the print rules see it.
  int column() const { return column_; }
  int width() const { return width_; }
  void LineEnd() {
    char* const at = Reserve(2);
    at[0] = '\r';
    if (redirected_) at[1] = '\n';
    out_ += redirected_ ? 2 : 1;
    column_ = 1;
  }
  void Blanks(int count) {
    std::memset(Reserve(count), ' ', static_cast<std::size_t>(count));
    Commit(count);
  }

  // Hands on what the buffer still holds; the column it leaves.
  int Finish() {
    HandOn();
    return column_;
  }

 private:
  static constexpr std::size_t kCapacity = 256;
  // The most that the rules add around an item: a line end before it and
  // a zone's blanks or a line end after it.
  static constexpr int kAround = 2 + kPrintZoneWidth;

  // Room for `size` bytes, at most kCapacity, and for what the rules add
  // around an item; what the buffer holds is handed on first when it lacks
  // that much.
  char* Reserve(int size) {
    if (line_.end() - out_ < size + kAround) HandOn();
    return out_;
  }
  // `size` bytes were written at the room.
  void Commit(int size) {
    out_ += size;
    column_ += size;
  }

  void HandOn() {
    HandOn(std::string_view(line_.data(),
                            static_cast<std::size_t>(out_ - line_.data())));
    out_ = line_.data();
  }

  void HandOn(std::string_view bytes) {
    if (bytes.empty()) return;
    if (redirected_) {
      platform_.WriteStdout(bytes);
      return;
    }
    for (const char c : bytes) screen_.PutChar(static_cast<std::uint8_t>(c));
    column_ = screen_.cursor_column();
  }

  TextScreen& screen_;
  Platform& platform_;
  const bool redirected_;
  const int width_;
  int column_;
  std::array<char, kCapacity + kAround> line_;
  char* out_ = line_.data();  // the end of the bytes written
};

// Any number item's text and the blank behind it, at `out`, which has room
// for kTextMost + 1 bytes; gives the end.
char* WriteNumberItem(const PrintItem& item, char* out) {
  switch (item.kind()) {
    case PrintItem::Kind::kLong:
      return PutNumberItem(item.long_value(), out);
    case PrintItem::Kind::kSingle:
      return PutNumberItem(item.single_value(), out);
    case PrintItem::Kind::kText:
    case PrintItem::Kind::kDouble:
      break;
  }
  return PutNumberItem(item.double_value(), out);
}

// The same as a text.
NumberText NumberItemText(const PrintItem& item) {
  NumberText text;
  char* const start = text.Resize(NumberText::kCapacity);
  text.Resize(static_cast<std::size_t>(WriteNumberItem(item, start) - start));
  return text;
}

}  // namespace

Printer::Printer(TextScreen& screen, Platform& platform, bool output_redirected)
    : screen_(screen),
      platform_(platform),
      output_redirected_(output_redirected),
      templates_fit_(output_redirected && screen.width() == kTemplateWidth) {}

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
    Emit(text);
    return;
  }
  for (const char c : text) PutChar(static_cast<std::uint8_t>(c));
}

void Printer::WriteRedirected(bool question_mark, std::string_view text) {
  const std::size_t lead = question_mark ? kQuestionMark.size() : 0;
  // All of it goes in place when the block has room.
  const OutputRoom room =
      platform_.StdoutRoom(lead + text.size() + kLineEnd.size());
  if (room.next == nullptr) {
    if (question_mark) Emit(kQuestionMark);
    Emit(text);
    LineEnd();
    return;
  }
  char* const at = room.next + lead;
  if (question_mark) {
    std::memcpy(room.next, kQuestionMark.data(), kQuestionMark.size());
  }
  platform_.StdoutWritten(PutLineEnd(at + text.size()));
  count_ = 1;
  // The text's copy comes last, so that nothing waits for it.
  if (!text.empty()) std::memcpy(at, text.data(), text.size());
}

void Printer::WriteEntryLine(const PrintTemplate& label,
                             std::string_view text) {
  const std::string_view lead = label.lead();
  const bool as_lead =
      count_ == 1 && templates_fit_ && label.number_count() == 0;
  const OutputRoom room =
      as_lead ? platform_.StdoutRoom(lead.size() + kQuestionMark.size() +
                                     text.size() + kLineEnd.size())
              : OutputRoom{};
  if (room.next == nullptr) {
    Print(label);
    WriteRedirected(true, text);
    return;
  }
  std::memcpy(room.next, lead.data(), lead.size());
  char* const mark = room.next + lead.size();
  std::memcpy(mark, kQuestionMark.data(), kQuestionMark.size());
  char* const at = mark + kQuestionMark.size();
  platform_.StdoutWritten(PutLineEnd(at + text.size()));
  count_ = 1;
  // The text's copy comes last, so that nothing waits for it.
  if (!text.empty()) std::memcpy(at, text.data(), text.size());
}

void Printer::Print(std::span<const PrintItem> items) {
  LineComposer line(screen_, platform_, output_redirected_, column());
  for (const PrintItem& item : items) {
    switch (item.kind()) {
      case PrintItem::Kind::kText:
        line.Place(item.text(), item.separator());
        break;
      case PrintItem::Kind::kLong:
        line.Place(item.long_value(), item.separator());
        break;
      case PrintItem::Kind::kSingle:
      case PrintItem::Kind::kDouble:
        line.Place(NumberItemText(item), item.separator());
        break;
    }
  }
  const int column = line.Finish();
  if (output_redirected_) count_ = column;
}

void Printer::Print(const PrintTemplate& list,
                    std::span<const PrintNumber> numbers) {
  if (count_ == 1 && templates_fit_ && list.number_count() == 0 &&
      numbers.empty()) {
    PrintLead(list);
    return;
  }
  PrintItemByItem(list, numbers);
}

void Printer::PrintItemByItem(const PrintTemplate& list,
                              std::span<const PrintNumber> numbers) {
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

void Printer::PrintLead(const PrintTemplate& list) {
  platform_.WriteStdout(list.lead());
  count_ = list.lead_end_column();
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
