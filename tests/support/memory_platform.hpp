// A platform held entirely in memory, for tests: scripted keystrokes and
// standard input bytes, inspectable cells, cursor and captured output.
#pragma once

#include <array>
#include <cstddef>
#include <initializer_list>
#include <span>
#include <string>
#include <vector>

#include "platform/platform.hpp"

namespace kalendrix {

// Thrown when the program waits for a keystroke that the script does not
// hold: the test has seen all it wanted.
struct ScriptExhausted {};

class MemoryPlatform : public Platform,
                       private InputBlockSource,
                       private OutputBlockSink {
 public:
  explicit MemoryPlatform(int width = 80, int height = 25);

  // --- Set-up by the test.
  // Keystrokes that are typed ahead now.
  void TypeKeys(std::span<const Keystroke> keys);
  void TypeKeys(std::initializer_list<Keystroke> keys) {
    TypeKeys(std::span(keys.begin(), keys.size()));
  }
  // Character keys for each byte of `text` (scan code 0).
  void TypeText(std::string_view text);
  // Keystrokes typed later, as one batch: they become waiting only once the
  // program has waited for a key with nothing typed ahead (or paused).
  void TypeLater(std::span<const Keystroke> keys);
  void TypeLater(std::initializer_list<Keystroke> keys) {
    TypeLater(std::span(keys.begin(), keys.size()));
  }
  void TypeTextLater(std::string_view text);
  void SetStdin(std::string bytes, bool is_console = false);
  // Standard input given in blocks of `size` bytes (by default all in one).
  void SetStdinBlockSize(std::size_t size) { stdin_block_size_ = size; }
  void SetStdoutRedirected(bool redirected) { stdout_console_ = !redirected; }
  // A display that nothing shows (Video::Shown), as with both standard
  // streams redirected; the cells are still kept for the test to look at.
  void SetShown(bool shown) { shown_ = shown; }
  void SetEnvironment(std::vector<std::string> entries) {
    environment_ = std::move(entries);
  }

  // --- Inspection by the test.
  // The characters of a row (from 1), trailing blanks kept.
  std::string RowText(int row) const;
  // Everything written to standard output so far.
  std::string stdout_bytes() const {
    return stdout_ + std::string(output_.Gathered());
  }
  // The display memory, row by row from the top left.
  std::span<const Cell> cells() const { return cells_; }
  int bells() const { return bells_; }
  int pauses() const { return pauses_; }
  int updates() const { return updates_; }
  std::size_t keys_waiting() const;

  // --- Platform.
  BlockReader& input() override { return input_; }
  BlockWriter& output() override { return output_; }
  int Width() const override { return width_; }
  int Height() const override { return height_; }
  bool Shown() const override { return shown_; }
  Cell GetCell(int row, int column) const override;
  void PutCell(int row, int column, Cell cell) override;
  void ScrollUp(int top, int left, int bottom, int right, int lines,
                std::uint8_t attribute) override;
  void SetCursorPosition(int row, int column) override;
  int CursorRow() const override { return cursor_row_; }
  int CursorColumn() const override { return cursor_column_; }
  void SetCursorShape(std::uint16_t shape) override { cursor_shape_ = shape; }
  std::uint16_t CursorShape() const override { return cursor_shape_; }
  void Bell() override { ++bells_; }
  bool KeyWaiting() override;
  Keystroke ReadKey() override;
  void WaitForKey() override;
  void DiscardTypeAhead() override;
  bool StdinIsConsole() const override { return stdin_console_; }
  bool StdoutIsConsole() const override { return stdout_console_; }
  std::vector<std::string> Environment() const override { return environment_; }
  bool BreakChecking() const override { return break_checking_; }
  void SetBreakChecking(bool on) override { break_checking_ = on; }
  void Pause() override;
  void Update() override { ++updates_; }

  // What the cursor shows: its row and column from 1, and its shape.
  int cursor_row() const { return cursor_row_ + 1; }
  int cursor_column() const { return cursor_column_ + 1; }

 private:
  // Standard input comes in blocks of stdin_block_size_. Written bytes go
  // through a block small enough that writes often meet its end.
  std::span<const std::uint8_t> NextInputBlock() override;
  void OutputBlockFull(BlockWriter& writer, std::string_view bytes) override;

  // Brings the next batch of later keystrokes into the type-ahead.
  bool AdvanceTime();
  // Throws std::out_of_range for a cell off the screen.
  void CheckPosition(int row, int column) const;
  Cell* CellAt(int row, int column);

  int width_;
  int height_;
  std::vector<Cell> cells_;
  int cursor_row_ = 0;
  int cursor_column_ = 0;
  std::uint16_t cursor_shape_ = kCursorUnderline;
  int bells_ = 0;
  int pauses_ = 0;
  int updates_ = 0;
  // Every keystroke of the script in one array, in the order they are
  // read: keys_[next_key_, typed_end_) are typed ahead; the later batches
  // follow, batch i ending before keys_[batch_ends_[i]]. The fuzz targets
  // build a script on every run, so it costs one array, not one per batch.
  std::vector<Keystroke> keys_;
  std::size_t next_key_ = 0;
  std::size_t typed_end_ = 0;
  std::vector<std::size_t> batch_ends_;
  std::size_t next_batch_ = 0;
  std::string stdin_;
  std::size_t stdin_given_ = 0;
  std::size_t stdin_block_size_ = static_cast<std::size_t>(-1);
  bool stdin_console_ = true;
  bool stdout_console_ = true;
  bool shown_ = true;
  std::string stdout_;
  static constexpr std::size_t kStdoutBlock = 512;
  std::array<char, kStdoutBlock> stdout_block_{};
  BlockReader input_{*this};
  BlockWriter output_{*this, {}};
  std::vector<std::string> environment_;
  bool break_checking_ = true;
};

// Shorthands for scripted keystrokes.
Keystroke CharKey(std::uint8_t character);
Keystroke ExtendedKey(std::uint8_t scan);

}  // namespace kalendrix
