#include "tests/support/memory_platform.hpp"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace kalendrix {
namespace {

// Sets `count` cells from `to` to `blank`: the first one, then the blanked
// part doubled by copies until it is whole. Under AddressSanitizer a loop
// pays a check for every cell, a copy one for the whole range.
void Blank(Cell* to, std::size_t count, Cell blank) {
  if (count == 0) return;
  to[0] = blank;
  for (std::size_t done = 1; done < count;) {
    const std::size_t step = std::min(done, count - done);
    std::memcpy(to + done, to, step * sizeof(Cell));
    done += step;
  }
}

}  // namespace

MemoryPlatform::MemoryPlatform(int width, int height)
    : width_(width),
      height_(height),
      cells_(static_cast<std::size_t>(width * height)) {}

void MemoryPlatform::TypeKeys(std::span<const Keystroke> keys) {
  // Typed ahead now, so before every batch still to come.
  keys_.insert(keys_.begin() + static_cast<std::ptrdiff_t>(typed_end_),
               keys.begin(), keys.end());
  typed_end_ += keys.size();
  for (std::size_t i = next_batch_; i < batch_ends_.size(); ++i) {
    batch_ends_[i] += keys.size();
  }
}

void MemoryPlatform::TypeText(std::string_view text) {
  std::vector<Keystroke> keys;
  for (const char c : text) keys.push_back(CharKey(c));
  TypeKeys(keys);
}

void MemoryPlatform::TypeLater(std::span<const Keystroke> keys) {
  keys_.insert(keys_.end(), keys.begin(), keys.end());
  batch_ends_.push_back(keys_.size());
}

void MemoryPlatform::TypeTextLater(std::string_view text) {
  for (const char c : text) keys_.push_back(CharKey(c));
  batch_ends_.push_back(keys_.size());
}

void MemoryPlatform::SetStdin(std::string bytes, bool is_console) {
  stdin_ = std::move(bytes);
  stdin_given_ = 0;
  stdin_console_ = is_console;
}

std::span<const std::uint8_t> MemoryPlatform::NextInputBlock() {
  const std::size_t size =
      std::min(stdin_block_size_, stdin_.size() - stdin_given_);
  const auto* begin =
      reinterpret_cast<const std::uint8_t*>(stdin_.data()) + stdin_given_;
  stdin_given_ += size;
  return {begin, size};
}

void MemoryPlatform::OutputBlockFull(BlockWriter& writer,
                                     std::string_view bytes) {
  stdout_.append(writer.Gathered());
  if (bytes.size() > kStdoutBlock) {
    stdout_.append(bytes);
    writer.ClearGathered();
    return;
  }
  writer.SetBlock(stdout_block_);
  // Empty bytes ask for room alone, and may come without any data pointer.
  if (!bytes.empty()) writer.Write(bytes);
}

std::string MemoryPlatform::RowText(int row) const {
  std::string text;
  for (int column = 0; column < width_; ++column) {
    text.push_back(static_cast<char>(GetCell(row - 1, column).character));
  }
  return text;
}

std::size_t MemoryPlatform::keys_waiting() const {
  return typed_end_ - next_key_;
}

void MemoryPlatform::CheckPosition(int row, int column) const {
  // Row and column each: a column past the right edge must not reach into
  // the next row.
  if (row < 0 || row >= height_ || column < 0 || column >= width_) {
    throw std::out_of_range("a cell off the screen");
  }
}

Cell* MemoryPlatform::CellAt(int row, int column) {
  CheckPosition(row, column);
  return cells_.data() + static_cast<std::size_t>(row * width_ + column);
}

Cell MemoryPlatform::GetCell(int row, int column) const {
  CheckPosition(row, column);
  return cells_[static_cast<std::size_t>(row * width_ + column)];
}

void MemoryPlatform::PutCell(int row, int column, Cell cell) {
  *CellAt(row, column) = cell;
}

// Whole rows at a time: the program clears and scrolls the screen on every
// run, and the fuzz targets paid most of their time for a call per cell.
// A row never overlaps another, so its copy is a memcpy.
void MemoryPlatform::ScrollUp(int top, int left, int bottom, int right,
                              int lines, std::uint8_t attribute) {
  const int height = bottom - top + 1;
  if (height <= 0 || left > right) return;
  CheckPosition(top, left);
  CheckPosition(bottom, right);
  if (lines <= 0 || lines >= height) lines = height;
  const Cell blank{' ', attribute};
  const auto columns = static_cast<std::size_t>(right - left + 1);
  if (columns == static_cast<std::size_t>(width_)) {
    // Rows of the full width lie one after another. They move by copies
    // of at most `lines` rows, which never overlap their source: the
    // AddressSanitizer's memmove goes byte by byte, its memcpy does not.
    Cell* const first = CellAt(top, 0);
    const std::size_t shift = static_cast<std::size_t>(lines) * columns;
    const std::size_t moved =
        static_cast<std::size_t>(height - lines) * columns;
    for (std::size_t done = 0; done < moved;) {
      const std::size_t step = std::min(shift, moved - done);
      std::memcpy(first + done, first + done + shift, step * sizeof(Cell));
      done += step;
    }
    Blank(first + moved, static_cast<std::size_t>(lines) * columns, blank);
    return;
  }
  for (int row = top; row <= bottom; ++row) {
    Cell* const to = CellAt(row, left);
    if (row + lines <= bottom) {
      std::memcpy(to, CellAt(row + lines, left), columns * sizeof(Cell));
    } else {
      Blank(to, columns, blank);
    }
  }
}

void MemoryPlatform::SetCursorPosition(int row, int column) {
  cursor_row_ = std::clamp(row, 0, height_ - 1);
  cursor_column_ = std::clamp(column, 0, width_ - 1);
}

bool MemoryPlatform::AdvanceTime() {
  if (next_batch_ == batch_ends_.size()) return false;
  typed_end_ = batch_ends_[next_batch_++];
  return true;
}

bool MemoryPlatform::KeyWaiting() { return next_key_ != typed_end_; }

void MemoryPlatform::WaitForKey() {
  ++updates_;
  while (next_key_ == typed_end_) {
    if (!AdvanceTime()) throw ScriptExhausted{};
  }
}

Keystroke MemoryPlatform::ReadKey() {
  WaitForKey();
  return keys_[next_key_++];
}

void MemoryPlatform::DiscardTypeAhead() { next_key_ = typed_end_; }

void MemoryPlatform::Pause() {
  // The keys of the next batch are typed during the pause.
  ++pauses_;
  AdvanceTime();
}

Keystroke CharKey(std::uint8_t character) { return Keystroke{character, 0}; }
Keystroke ExtendedKey(std::uint8_t scan) { return Keystroke{0, scan}; }

}  // namespace kalendrix
