// The rules that place print items on a line, and print templates: lists
// of constant texts and slots for numbers, laid out ahead by the same rules.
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

// The print rules, the one place they are spelled out, for any writer of a
// line: `line` has column(), the next column from 1, width(), LineEnd(),
// which leaves column 1, and Blanks(count). The runtime composer and the
// templates' layout both go through them.

// Before an item of `length` bytes: an item that does not fit in the rest
// of the line moves to the next one whole; one that begins in column 1 is
// written as it is.
template <typename Line>
constexpr void BeginItem(Line& line, int length) {
  if (length > line.width() - line.column() + 1 && line.column() > 1) {
    line.LineEnd();
  }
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
  const int column = line.column();
  const int spaces = kPrintZoneWidth - (column - 1) % kPrintZoneWidth;
  if (column + spaces + kPrintZoneWidth - 1 <= line.width()) {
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

// The line width that templates are laid out for: the screen's width
// whenever no terminal shows it.
inline constexpr int kTemplateWidth = 80;

// A print list of constant texts, with slots for numbers that are given at
// each print. Its bytes for redirected output from the start of a line of
// kTemplateWidth columns are laid out when it is built, as far as the first
// slot; after it every item adjoins but the last, which may end the line,
// and the texts between two slots are kept as one piece. Printed there,
// the template is a copy of its bytes with the numbers' texts between its
// pieces, as long as the line holds them all, so that nothing moves to the
// next line; anywhere else, or when the line is too short, it is printed
// item by item like any list.
class PrintTemplate {
 public:
  static constexpr std::size_t kMaxItems = 16;
  static constexpr std::size_t kMaxNumbers = 6;
  // The most bytes of the lead and of each piece.
  static constexpr std::size_t kMaxLeadBytes = 192;
  static constexpr std::size_t kPieceBytes = 32;

  // Built as a constant: a template that breaks the rules above, or is too
  // long for its storage, does not compile. A number item stands for a
  // slot; kNumberSlot marks one.
  consteval PrintTemplate(std::initializer_list<PrintItem> items)
      : item_count_(items.size()) {
    if (items.size() > kMaxItems) throw "too many items for a template";
    std::size_t i = 0;
    for (const PrintItem& item : items) items_[i++] = item;
    LayOut();
  }

  constexpr std::span<const PrintItem> items() const {
    return {items_.data(), item_count_};
  }
  constexpr std::size_t number_count() const { return number_count_; }
  // The bytes from column 1 up to the first slot, or of the whole template
  // when it has none, and the column they leave.
  constexpr std::string_view lead() const { return {lead_.data(), lead_size_}; }
  constexpr int lead_end_column() const { return lead_end_column_; }
  // The texts after the slot `number`, up to the next slot or the end.
  constexpr std::string_view piece(std::size_t number) const {
    return {pieces_[number].data(), piece_sizes_[number]};
  }
  // Whether a template with slots ends its line.
  constexpr bool ends_line() const { return ends_line_; }

 private:
  // The lead as redirected output, from column 1: a line end is CR LF, a
  // zone its blanks.
  class LeadLine {
   public:
    explicit constexpr LeadLine(PrintTemplate& list) : list_(list) {}
    constexpr int column() const { return column_; }
    constexpr int width() const { return kTemplateWidth; }
    constexpr void LineEnd() {
      Put("\r\n");
      column_ = 1;
    }
    constexpr void Blanks(int count) {
      for (int i = 0; i < count; ++i) Put(" ");
    }
    constexpr void Put(std::string_view text) {
      for (const char c : text) {
        if (list_.lead_size_ == kMaxLeadBytes) {
          throw "a template's lead overflows";
        }
        list_.lead_[list_.lead_size_++] = c;
      }
      column_ += static_cast<int>(text.size());
    }

   private:
    PrintTemplate& list_;
    int column_ = 1;
  };

  consteval void LayOut() {
    LeadLine line(*this);
    std::size_t i = 0;
    for (; i < item_count_ && items_[i].kind() == PrintItem::Kind::kText; ++i) {
      const std::string_view text = items_[i].text();
      BeginItem(line, static_cast<int>(text.size()));
      line.Put(text);
      EndItem(line, items_[i].separator());
    }
    lead_end_column_ = line.column();
    // From the first slot on: the pieces of text between the numbers.
    for (; i < item_count_; ++i) {
      const PrintItem& item = items_[i];
      const bool last = i + 1 == item_count_;
      if (item.separator() != PrintSeparator::Adjoin &&
          !(last && item.separator() == PrintSeparator::EndLine)) {
        throw "after a slot only the last item may end the line";
      }
      if (item.kind() != PrintItem::Kind::kText) {
        if (number_count_ == kMaxNumbers) throw "too many slots";
        ++number_count_;
      } else {
        std::size_t& size = piece_sizes_[number_count_ - 1];
        for (const char c : item.text()) {
          if (size == kPieceBytes) throw "a template's piece overflows";
          pieces_[number_count_ - 1][size++] = c;
        }
      }
      if (last) ends_line_ = item.separator() == PrintSeparator::EndLine;
    }
  }

  std::array<PrintItem, kMaxItems> items_{};
  std::size_t item_count_ = 0;
  std::size_t number_count_ = 0;
  std::array<char, kMaxLeadBytes> lead_{};
  std::size_t lead_size_ = 0;
  int lead_end_column_ = 1;
  std::array<std::array<char, kPieceBytes>, kMaxNumbers> pieces_{};
  std::array<std::size_t, kMaxNumbers> piece_sizes_{};
  bool ends_line_ = false;
};

}  // namespace kalendrix
