// The rules that place print items on a line, and print lists of texts
// alone laid out ahead by the same rules.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string_view>

namespace kalendrix {

enum class PrintSeparator : std::uint8_t { NextZone, Adjoin, EndLine };

inline constexpr int kPrintZoneWidth = 14;

// An item that does not fit in the rest of the line moves to the next one
// whole; one that begins in column 1 is written as it is.
constexpr bool MovesToNextLine(int column, int length, int width) {
  return length > width - column + 1 && column > 1;
}

// The blanks from `column` to the start of the next zone.
constexpr int ZoneSpaces(int column) {
  return kPrintZoneWidth - (column - 1) % kPrintZoneWidth;
}

// What follows an item that has left the cursor in `column`.
enum class PrintStep { kNone, kLineEnd, kZone };

constexpr PrintStep AfterItem(PrintSeparator separator, int column, int width) {
  switch (separator) {
    case PrintSeparator::Adjoin:
      return PrintStep::kNone;
    case PrintSeparator::EndLine:
      return PrintStep::kLineEnd;
    case PrintSeparator::NextZone:
      break;
  }
  // A zone is entered only when all its columns lie on the line.
  if (column + ZoneSpaces(column) + kPrintZoneWidth - 1 <= width) {
    return PrintStep::kZone;
  }
  return column > 1 ? PrintStep::kLineEnd : PrintStep::kNone;
}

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

// The line width that fixed lists are laid out for: the screen's width
// whenever no terminal shows it.
inline constexpr int kFixedListWidth = 80;

// A print list of texts alone. Its bytes for redirected output, from the
// start of a line of kFixedListWidth columns, are laid out when it is built,
// so that printing it there is one copy; from anywhere else it is printed
// item by item like any list.
class FixedPrintList {
 public:
  static constexpr std::size_t kMaxItems = 12;
  static constexpr std::size_t kMaxBytes = 192;

  // Built as a constant: a list of numbers, or too long for the capacity,
  // does not compile.
  consteval FixedPrintList(std::initializer_list<PrintItem> items)
      : item_count_(items.size()) {
    if (items.size() > kMaxItems) throw "too many items for a fixed list";
    std::size_t i = 0;
    for (const PrintItem& item : items) {
      if (item.kind() != PrintItem::Kind::kText) throw "a fixed list has texts";
      items_[i++] = item;
    }
    LayOut();
  }

  constexpr std::span<const PrintItem> items() const {
    return {items_.data(), item_count_};
  }
  // The bytes from column 1, and the column that they leave.
  constexpr std::string_view laid_out() const {
    return {bytes_.data(), byte_count_};
  }
  constexpr int end_column() const { return end_column_; }

 private:
  // The redirected print rules, byte by byte: a line end is CR LF, a zone
  // its blanks.
  consteval void LayOut() {
    int k = 1;
    const auto put = [&](char c) {
      if (byte_count_ == kMaxBytes) throw "a fixed list's bytes overflow";
      bytes_[byte_count_++] = c;
    };
    const auto line_end = [&] {
      put('\r');
      put('\n');
      k = 1;
    };
    for (const PrintItem& item : items()) {
      const std::string_view text = item.text();
      const int length = static_cast<int>(text.size());
      if (MovesToNextLine(k, length, kFixedListWidth)) line_end();
      for (const char c : text) put(c);
      k += length;
      switch (AfterItem(item.separator(), k, kFixedListWidth)) {
        case PrintStep::kNone:
          break;
        case PrintStep::kLineEnd:
          line_end();
          break;
        case PrintStep::kZone: {
          const int spaces = ZoneSpaces(k);
          for (int i = 0; i < spaces; ++i) put(' ');
          k += spaces;
          break;
        }
      }
    }
    end_column_ = k;
  }

  std::array<PrintItem, kMaxItems> items_{};
  std::size_t item_count_ = 0;
  std::array<char, kMaxBytes> bytes_{};
  std::size_t byte_count_ = 0;
  int end_column_ = 1;
};

}  // namespace kalendrix
