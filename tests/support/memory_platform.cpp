#include "tests/support/memory_platform.hpp"

#include <algorithm>

namespace kalendrix {

MemoryPlatform::MemoryPlatform(int width, int height)
    : width_(width),
      height_(height),
      cells_(static_cast<std::size_t>(width * height)) {}

void MemoryPlatform::TypeKeys(const std::vector<Keystroke>& keys) {
  type_ahead_.insert(type_ahead_.end(), keys.begin(), keys.end());
}

void MemoryPlatform::TypeText(std::string_view text) {
  for (const char c : text) type_ahead_.push_back(CharKey(c));
}

void MemoryPlatform::TypeLater(const std::vector<Keystroke>& keys) {
  later_.push_back(keys);
}

void MemoryPlatform::TypeTextLater(std::string_view text) {
  std::vector<Keystroke> keys;
  for (const char c : text) keys.push_back(CharKey(c));
  later_.push_back(std::move(keys));
}

void MemoryPlatform::SetStdin(std::string bytes, bool is_console) {
  stdin_ = std::move(bytes);
  const auto* begin = reinterpret_cast<const std::uint8_t*>(stdin_.data());
  SetStdinBlock(begin, begin + stdin_.size());
  stdin_console_ = is_console;
}

void MemoryPlatform::StdoutBlockFull(std::string_view bytes) {
  stdout_.append(StdoutGathered());
  if (bytes.size() > kStdoutBlock) {
    stdout_.append(bytes);
    ClearStdoutGathered();
    return;
  }
  SetStdoutBlock(stdout_block_.data(), stdout_block_.data() + kStdoutBlock);
  // Empty bytes ask for room alone, and may come without any data pointer.
  if (!bytes.empty()) WriteStdout(bytes);
}

std::string MemoryPlatform::RowText(int row) const {
  std::string text;
  for (int column = 0; column < width_; ++column) {
    text.push_back(static_cast<char>(GetCell(row - 1, column).character));
  }
  return text;
}

std::size_t MemoryPlatform::keys_waiting() const { return type_ahead_.size(); }

Cell MemoryPlatform::GetCell(int row, int column) const {
  return cells_.at(static_cast<std::size_t>(row * width_ + column));
}

void MemoryPlatform::PutCell(int row, int column, Cell cell) {
  cells_.at(static_cast<std::size_t>(row * width_ + column)) = cell;
}

void MemoryPlatform::ScrollUp(int top, int left, int bottom, int right,
                              int lines, std::uint8_t attribute) {
  const int height = bottom - top + 1;
  if (lines <= 0 || lines >= height) lines = height;
  for (int row = top; row <= bottom; ++row) {
    for (int column = left; column <= right; ++column) {
      const int source = row + lines;
      PutCell(
          row, column,
          source <= bottom ? GetCell(source, column) : Cell{' ', attribute});
    }
  }
}

void MemoryPlatform::SetCursorPosition(int row, int column) {
  cursor_row_ = std::clamp(row, 0, height_ - 1);
  cursor_column_ = std::clamp(column, 0, width_ - 1);
}

bool MemoryPlatform::AdvanceTime() {
  if (later_.empty()) return false;
  TypeKeys(later_.front());
  later_.pop_front();
  return true;
}

bool MemoryPlatform::KeyWaiting() { return !type_ahead_.empty(); }

void MemoryPlatform::WaitForKey() {
  ++updates_;
  while (type_ahead_.empty()) {
    if (!AdvanceTime()) throw ScriptExhausted{};
  }
}

Keystroke MemoryPlatform::ReadKey() {
  WaitForKey();
  const Keystroke key = type_ahead_.front();
  type_ahead_.pop_front();
  return key;
}

void MemoryPlatform::DiscardTypeAhead() { type_ahead_.clear(); }

void MemoryPlatform::Pause() {
  // The keys of the next batch are typed during the pause.
  ++pauses_;
  AdvanceTime();
}

Keystroke CharKey(std::uint8_t character) { return Keystroke{character, 0}; }
Keystroke ExtendedKey(std::uint8_t scan) { return Keystroke{0, scan}; }

}  // namespace kalendrix
