// Redirected standard input and output through file descriptors: input read
// a block at a time, with the display brought up to date before a read that
// would wait; output written whole, and a closed output remembered.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

namespace kalendrix {

class StdioBlocks {
 public:
  // `update` brings the display up to date.
  StdioBlocks(int input_fd, int output_fd, std::function<void()> update);
  StdioBlocks(const StdioBlocks&) = delete;
  StdioBlocks& operator=(const StdioBlocks&) = delete;

  // Waits for input also end when this descriptor becomes readable (signal
  // events); the display is updated then.
  void set_wake_fd(int fd) { wake_fd_ = fd; }

  // The next block of input; empty at its end or after a read error, and
  // for ever after.
  std::span<const std::uint8_t> ReadInputBlock();
  // The error number of the read that failed; 0 when none did.
  int input_error() const { return input_error_; }

  // Writes `bytes` to standard output; false when it is closed, now or
  // before. Nothing is written after that.
  bool WriteOutput(std::string_view bytes);
  bool output_broken() const { return output_broken_; }
  // The error number of the write that failed (EPIPE: the reader has left);
  // 0 when none did.
  int output_error() const { return output_error_; }

 private:
  int input_fd_;
  int output_fd_;
  int wake_fd_ = -1;
  std::function<void()> update_;
  std::unique_ptr<std::uint8_t[]> input_block_;
  bool input_ended_ = false;
  bool output_broken_ = false;
  int input_error_ = 0;
  int output_error_ = 0;
};

}  // namespace kalendrix
