/*
 * Hands out input as views of one reused buffer and passes output straight through; each direction
 * remembers its end or first failure, so later calls return without touching the descriptor.
 */
#include "platform/terminal/stdio_blocks.hpp"

#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <utility>

#include "platform/terminal/fd_io.hpp"

namespace kalendrix {
namespace {

constexpr std::size_t kInputBlock = 64 * 1024;

}  // namespace

StdioBlocks::StdioBlocks(int input_fd, int output_fd,
                         std::function<void()> update)
    : input_fd_(input_fd), output_fd_(output_fd), update_(std::move(update)) {}

std::span<const std::uint8_t> StdioBlocks::ReadInputBlock() {
  if (input_ended_) return {};
  // Taken when first needed, and not filled: a read writes it first.
  if (!input_block_) input_block_.reset(new std::uint8_t[kInputBlock]);
  for (;;) {
    if (WaitReadable(input_fd_, wake_fd_, 0) != Wake::kInput) {
      // The read would wait: show everything first.
      update_();
      while (WaitReadable(input_fd_, wake_fd_, -1) == Wake::kEvent) update_();
    }
    const ssize_t n = read(input_fd_, input_block_.get(), kInputBlock);
    if (n > 0) {
      // Points into the shared block, so the next read overwrites it; a short read is returned as
      // it is.
      return std::span<const std::uint8_t>(input_block_.get(),
                                           static_cast<std::size_t>(n));
    }
    // Neither ends the input: the loop goes back to the wait, which may update the display again.
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n < 0) input_error_ = errno;
    // A read of 0 bytes also lands here, with input_error_ still 0.
    input_ended_ = true;
    return {};
  }
}

bool StdioBlocks::WriteOutput(std::string_view bytes) {
  if (output_broken_) return false;
  if (!WriteAll(output_fd_, bytes)) {
    // Saved at once, before another call can change errno.
    output_error_ = errno;
    output_broken_ = true;
  }
  return !output_broken_;
}

}  // namespace kalendrix
