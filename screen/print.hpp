// Print lists: texts and numbers placed in print zones of 14 columns, each
// item moved whole to the next line when it does not fit, line ends as one
// NewLine. On the console they go through the text screen; with standard
// output redirected they go there as bytes, the column being a count.
//
// Every list is composed by one composer, item by item, into a buffer whose
// bytes are then handed on. A list that is a constant of the program
// (Print<kList>) is the same items, with its texts and separators known
// where the composer's code is compiled.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <span>
#include <string_view>
#include <tuple>
#include <utility>

#include "platform/platform.hpp"
#include "screen/number_text.hpp"
#include "screen/text_screen.hpp"

namespace kalendrix {

enum class PrintSeparator : std::uint8_t { NextZone, Adjoin, EndLine };

inline constexpr int kPrintZoneWidth = 14;

// The print rules, the one place they are spelled out, for any writer of a
// line: `line` has column(), the next column from 1, rest(), the columns
// left on the line from there (negative past its end), width(), LineEnd(),
// which leaves column 1, and Blanks(count).

// Whether an item of `length` bytes moves to the next line: one that does
// not fit in the rest of the line moves there whole; one that begins in
// column 1 is written as it is.
template <typename Line>
constexpr bool MovesToNextLine(const Line& line, int length) {
  // Most items fit: that test alone decides them, with one branch.
  if (length <= line.rest()) [[likely]]
    return false;
  return line.column() > 1;
}

// Before an item of `length` bytes.
template <typename Line>
constexpr void BeginItem(Line& line, int length) {
  if (MovesToNextLine(line, length)) line.LineEnd();
}

// After an item: its separator.
template <typename Line>
constexpr void EndItem(Line& line, PrintSeparator separator) {
  switch (separator) {
    case PrintSeparator::Adjoin:
      return;
    case PrintSeparator::EndLine:
      line.LineEnd();
      return;
    case PrintSeparator::NextZone:
      break;
  }
  // A zone is entered only when all its columns lie on the line.
  // The column is never below 1, so the zone's remainder is taken unsigned,
  // which is cheaper than a signed one.
  const int column = line.column();
  const int rest = line.rest();
  const int spaces =
      kPrintZoneWidth - static_cast<int>(static_cast<unsigned>(column - 1) %
                                         unsigned{kPrintZoneWidth});
  if (rest - spaces >= kPrintZoneWidth) {
    line.Blanks(spaces);
  } else if (column > 1) {
    line.LineEnd();
  }
}

// Marks the place of a number in a print template.
struct PrintSlot {};
inline constexpr PrintSlot kNumberSlot{};

// One item of a print list, a text or a number, with the separator that
// follows it.
class PrintItem {
 public:
  enum class Kind : std::uint8_t { kText, kLong, kSingle, kDouble };

  // Held in 16 bytes, so that a list is quick to build at each print.
  constexpr PrintItem(std::string_view text, PrintSeparator separator)
      : text_(text.data()),
        text_size_(static_cast<std::uint32_t>(text.size())),
        kind_(Kind::kText),
        separator_(separator) {}
  constexpr PrintItem(std::int32_t value, PrintSeparator separator)
      : long_(value), kind_(Kind::kLong), separator_(separator) {}
  constexpr PrintItem(float value, PrintSeparator separator)
      : single_(value), kind_(Kind::kSingle), separator_(separator) {}
  constexpr PrintItem(double value, PrintSeparator separator)
      : double_(value), kind_(Kind::kDouble), separator_(separator) {}
  // The place of a number in a print template.
  constexpr PrintItem(PrintSlot, PrintSeparator separator)
      : PrintItem(std::int32_t{0}, separator) {}
  // The empty text that adjoins.
  constexpr PrintItem() : PrintItem("", PrintSeparator::Adjoin) {}

  constexpr Kind kind() const { return kind_; }
  constexpr PrintSeparator separator() const { return separator_; }
  // Each value is there only for its kind.
  constexpr std::string_view text() const { return {text_, text_size_}; }
  constexpr std::int32_t long_value() const { return long_; }
  constexpr float single_value() const { return single_; }
  constexpr double double_value() const { return double_; }

 private:
  union {
    const char* text_;
    std::int32_t long_;
    float single_;
    double double_;
  };
  // The texts printed are far shorter than 4 GiB.
  std::uint32_t text_size_ = 0;
  Kind kind_;
  PrintSeparator separator_;
};

// A number for a slot of a print template.
class PrintNumber {
 public:
  constexpr PrintNumber(std::int32_t value)
      : item_(value, PrintSeparator::Adjoin) {}
  constexpr PrintNumber(float value) : item_(value, PrintSeparator::Adjoin) {}
  constexpr PrintNumber(double value) : item_(value, PrintSeparator::Adjoin) {}

  // The number as a print item followed by `separator`.
  constexpr PrintItem item(PrintSeparator separator) const {
    switch (item_.kind()) {
      case PrintItem::Kind::kLong:
        return {item_.long_value(), separator};
      case PrintItem::Kind::kSingle:
        return {item_.single_value(), separator};
      case PrintItem::Kind::kText:
      case PrintItem::Kind::kDouble:
        break;
    }
    return {item_.double_value(), separator};
  }
  constexpr const PrintItem& item() const { return item_; }

 private:
  PrintItem item_;
};

// A print list of constant texts, with slots for numbers that are given at
// each print.
class PrintTemplate {
 public:
  static constexpr std::size_t kMaxItems = 16;

  // Built as a constant: a template with more items than its storage does
  // not compile. A number item stands for a slot; kNumberSlot marks one.
  consteval PrintTemplate(std::initializer_list<PrintItem> items)
      : item_count_(items.size()) {
    if (items.size() > kMaxItems) throw "too many items for a template";
    std::size_t i = 0;
    for (const PrintItem& item : items) {
      slots_before_[i] = number_count_;
      if (item.kind() != PrintItem::Kind::kText) ++number_count_;
      items_[i++] = item;
    }
  }

  constexpr std::span<const PrintItem> items() const {
    return {items_.data(), item_count_};
  }
  constexpr std::size_t number_count() const { return number_count_; }
  // The slot that item `index` fills, when it is one.
  constexpr std::size_t slot_of(std::size_t index) const {
    return slots_before_[index];
  }

 private:
  std::array<PrintItem, kMaxItems> items_{};
  std::array<std::size_t, kMaxItems> slots_before_{};
  std::size_t item_count_ = 0;
  std::size_t number_count_ = 0;
};

// A number's text and the blank behind it, written at `out`, which has
// room for NumberText::kCapacity bytes; gives the end.
inline char* PutNumberItem(std::int32_t value, char* out) {
  const int length = LongTextLength(value);
  WriteLongText(value, {out, static_cast<std::size_t>(length)});
  out[length] = ' ';
  return out + length + 1;
}
inline char* PutNumberItem(float value, char* out) {
  out = WriteSingleText(value, out);
  *out = ' ';
  return out + 1;
}
inline char* PutNumberItem(double value, char* out) {
  out = WriteDoubleText(value, out);
  *out = ' ';
  return out + 1;
}

// Where a line composer writes: from `out` up to `end`, in the output block
// or in the composer's buffer.
struct ComposerRoom {
  char* out = nullptr;
  char* end = nullptr;
  bool in_block = false;
};

// The composer's steps that leave its line, kept out of line and apart from
// it, so that the composer itself stays in registers. Redirected: the bytes
// written in `room` up to `written` are handed on, and room for `size` more
// is found, in the output block or else in `buffer` (of `capacity` bytes).
ComposerRoom NextRedirectedRoom(BlockWriter& output, ComposerRoom room,
                                char* written, std::size_t size, char* buffer,
                                std::size_t capacity);
// On the screen: the bytes from `begin` to `end`, one by one.
void ShowOnScreen(TextScreen& screen, const char* begin, const char* end);

// One print list composed by the print rules, item by item, and handed on:
// to redirected output as bytes (kRedirected), or one by one to the text
// screen, where a code 13 is its line end. The column follows every byte.
//
// Redirected, the items are written in place in the output block, in room
// reserved ahead for them (or, where the block cannot give that much, in the
// composer's buffer, which is then written out). On the screen the bytes of
// each item are handed on after it and the column is taken back from the
// cursor, since the screen moves to the next row by itself after its last
// column.
template <bool kRedirected>
class LineComposer {
 public:
  // The composer's buffer, and the most that the rules add around an item:
  // a line end before it and a zone's blanks or a line end after it.
  static constexpr std::size_t kCapacity = 1024;
  using Buffer = std::array<char, kCapacity>;
  static constexpr std::size_t kAround = 2 + kPrintZoneWidth;
  // The room that an item of `size` bytes takes, at most.
  static constexpr std::size_t Room(std::size_t size) { return size + kAround; }
  // A number's text, and the line end that it may be moved on behind.
  static constexpr std::size_t kNumberRoom = Room(NumberText::kCapacity + 2);

  LineComposer(TextScreen& screen, BlockWriter& output, int column,
               Buffer& buffer)
      : screen_(screen),
        output_(output),
        buffer_(buffer.data()),
        width_(screen.width()),
        rest_(width_ + 1 - column) {
    if constexpr (kRedirected) {
      // The rest of the output block, whatever its size: the first Reserve
      // asks for more only when it is too small.
      const OutputRoom block = output.Room(0);
      room_ = {block.next, block.end, true};
    } else {
      room_ = {buffer_, buffer_ + kCapacity, false};
    }
    out_ = room_.out;
  }

  // Room for the next items, `size` bytes at most (up to kCapacity).
  [[gnu::always_inline]] void Reserve(std::size_t size) {
    if constexpr (kRedirected) {
      if (static_cast<std::size_t>(room_.end - out_) >= size) return;
      room_ =
          NextRedirectedRoom(output_, room_, out_, size, buffer_, kCapacity);
      out_ = room_.out;
    }
  }

  // A text and its separator, in room reserved for it; a text too long for
  // the buffer goes straight on, after what was written before it.
  [[gnu::always_inline]] void PlaceText(std::string_view text,
                                        PrintSeparator separator) {
    const auto length = static_cast<int>(text.size());
    BeginItem(*this, length);
    if (text.size() > kCapacity - kAround) {
      PlaceLongText(text);
    } else if (!text.empty()) {
      std::memcpy(out_, text.data(), text.size());
      out_ += text.size();
      rest_ -= length;
    }
    EndItem(separator);
  }

  // A number as its text and a blank, and its separator, in room of
  // kNumberRoom reserved for it. The text is written where the item would
  // start; an item that moves to the next line is moved on behind the line
  // end.
  template <typename Number>
  [[gnu::always_inline]] void PlaceNumber(Number value,
                                          PrintSeparator separator) {
    const int length = static_cast<int>(PutNumberItem(value, out_) - out_);
    if (MovesToNextLine(*this, length)) {
      constexpr std::size_t kEnd = kRedirected ? 2 : 1;
      std::memmove(out_ + kEnd, out_, NumberText::kCapacity);
      LineEnd();
    }
    out_ += length;
    rest_ -= length;
    EndItem(separator);
  }

  // The line as the print rules see it.
  int column() const { return width_ + 1 - rest_; }
  int rest() const { return rest_; }
  int width() const { return width_; }
  [[gnu::always_inline]] void LineEnd() {
    out_[0] = '\r';
    if constexpr (kRedirected) out_[1] = '\n';
    out_ += kRedirected ? 2 : 1;
    rest_ = width_;
  }
  [[gnu::always_inline]] void Blanks(int count) {
    // A zone's blanks are fewer than its width, which the room holds.
    std::memset(out_, ' ', kPrintZoneWidth);
    out_ += count;
    rest_ -= count;
  }

  // Hands on what is written; the column it leaves.
  int Finish() {
    if constexpr (kRedirected) {
      if (room_.in_block) {
        output_.Written(out_);
      } else {
        output_.Write(std::string_view(
            room_.out, static_cast<std::size_t>(out_ - room_.out)));
      }
    }
    return column();
  }

 private:
  [[gnu::always_inline]] void EndItem(PrintSeparator separator) {
    kalendrix::EndItem(*this, separator);
    if constexpr (!kRedirected) {
      ShowOnScreen(screen_, buffer_, out_);
      out_ = buffer_;
      rest_ = width_ + 1 - screen_.cursor_column();
    }
  }

  // What was written before a long text, then the text itself; what
  // follows it goes to the composer's buffer.
  void PlaceLongText(std::string_view text) {
    rest_ -= static_cast<int>(text.size());
    if constexpr (kRedirected) {
      room_ = NextRedirectedRoom(output_, room_, out_, 0, buffer_, 0);
      output_.Write(text);
      room_ = {buffer_, buffer_ + kCapacity, false};
      out_ = buffer_;
    } else {
      ShowOnScreen(screen_, buffer_, out_);
      ShowOnScreen(screen_, text.data(), text.data() + text.size());
      out_ = buffer_;
      rest_ = width_ + 1 - screen_.cursor_column();
    }
  }

  TextScreen& screen_;
  BlockWriter& output_;
  char* const buffer_;
  const int width_;
  // The columns left on the line, which the print rules test an item's
  // length against; the column is the width's end less them.
  int rest_;
  ComposerRoom room_;
  char* out_ = room_.out;  // the end of the bytes written
};

class Printer {
 public:
  // Prints through the text screen, or with `output_redirected` to standard
  // output.
  Printer(TextScreen& screen, BlockWriter& output, bool output_redirected);

  // The items in their order. A number prints as its text and a blank.
  void Print(std::initializer_list<PrintItem> items) {
    Print(std::span<const PrintItem>(items.begin(), items.size()));
  }
  void Print(std::span<const PrintItem> items);
  // A template with `numbers` in its slots, in their order.
  void Print(const PrintTemplate& list,
             std::initializer_list<PrintNumber> numbers = {}) {
    Print(list, std::span<const PrintNumber>(numbers.begin(), numbers.size()));
  }
  void Print(const PrintTemplate& list, std::span<const PrintNumber> numbers);
  // The same for a template that is a constant of the program, with a
  // number of its type for each slot.
  template <const PrintTemplate& kList, typename... Numbers>
  void Print(Numbers... numbers);
  void PrintText(std::string_view text, PrintSeparator separator);
  void PrintLong(std::int32_t value, PrintSeparator separator);
  void PrintDouble(double value, PrintSeparator separator);

  // One character as the date entry writes its prompt and messages: through
  // PutChar on the console; to standard output when redirected, where code
  // 13 is a line end.
  void PutChar(std::uint8_t character);
  // The characters of `text` as PutChar writes them.
  void PutText(std::string_view text);
  // The date entry's typed text and a line end, written to redirected
  // output as PutText and a line end write them.
  void WriteRedirected(std::string_view text);

  // The cursor column k, from 1; with redirected output the count.
  int column() const;
  bool output_redirected() const { return output_redirected_; }

 private:
  template <bool kRedirected>
  void PrintItems(std::span<const PrintItem> items);
  // Composed inside Print<kList>, so that a constant list costs one call.
  template <const PrintTemplate& kList, bool kRedirected, typename... Numbers>
  [[gnu::always_inline]] void PrintConstant(Numbers... numbers);
  template <bool kRedirected>
  LineComposer<kRedirected> Composer(
      typename LineComposer<kRedirected>::Buffer& buffer) {
    return {screen_, output_, column(), buffer};
  }
  template <bool kRedirected>
  void Finish(LineComposer<kRedirected>& line) {
    const int column = line.Finish();
    if constexpr (kRedirected) count_ = column;
  }
  void LineEnd();
  // Bytes for redirected output, counted into the column.
  void Emit(std::string_view bytes);

  TextScreen& screen_;
  BlockWriter& output_;
  bool output_redirected_;
  int count_ = 1;  // column count of redirected output
};

template <const PrintTemplate& kList, typename... Numbers>
void Printer::Print(Numbers... numbers) {
  static_assert(sizeof...(Numbers) == kList.number_count(),
                "a number for each slot");
  if (output_redirected_) {
    PrintConstant<kList, true>(numbers...);
  } else {
    PrintConstant<kList, false>(numbers...);
  }
}

template <const PrintTemplate& kList, bool kRedirected, typename... Numbers>
[[gnu::always_inline]] inline void Printer::PrintConstant(Numbers... numbers) {
  using Line = LineComposer<kRedirected>;
  // The room of all the items, reserved at once.
  constexpr std::size_t kRoom = [] {
    std::size_t room = 0;
    for (const PrintItem& item : kList.items()) {
      room += item.kind() == PrintItem::Kind::kText
                  ? Line::Room(item.text().size())
                  : Line::kNumberRoom;
    }
    return room;
  }();
  static_assert(kRoom <= Line::kCapacity, "a constant list fits the buffer");
  typename Line::Buffer buffer;
  Line line = Composer<kRedirected>(buffer);
  line.Reserve(kRoom);
  const std::tuple<Numbers...> values{numbers...};
  [&]<std::size_t... kItems>(std::index_sequence<kItems...>) {
    (
        [&] {
          constexpr PrintItem kItem = kList.items()[kItems];
          if constexpr (kItem.kind() == PrintItem::Kind::kText) {
            line.PlaceText(kItem.text(), kItem.separator());
          } else {
            line.PlaceNumber(std::get<kList.slot_of(kItems)>(values),
                             kItem.separator());
          }
        }(),
        ...);
  }
  (std::make_index_sequence<kList.items().size()>{});
  Finish(line);
}

}  // namespace kalendrix
